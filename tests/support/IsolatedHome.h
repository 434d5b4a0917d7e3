// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tests that empty the settings folder run only with a private one
// (tests/run_isolated.sh sets it): with XDG_CONFIG_HOME unset they would
// clear the user's own settings, or the current folder.
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace testsupport {
inline const bool kIsolatedHome = [] {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    const bool own = config && home && std::strncmp(config, home, std::strlen(home)) == 0
                     && std::strcmp(config + std::strlen(home), "/.config") == 0;
    if (!config || !*config || config[0] != '/' || own) {
        std::fprintf(stderr, "refusing to run: set XDG_CONFIG_HOME to a private folder "
                             "(run the test through tests/run_isolated.sh)\n");
        std::exit(1);
    }
    return true;
}();
} // namespace testsupport
