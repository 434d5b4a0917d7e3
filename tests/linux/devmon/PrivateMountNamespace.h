// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tests that change the mount table run in a private mount namespace: main()
// re-executes the binary under `unshare -m --propagation private` when that
// works (as root), so nothing they mount is seen outside the test.
#include <QtGlobal>

#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testns {

inline const char* kMarker = "DORVANE_TEST_PRIVATE_MOUNT_NS";

inline bool inPrivateMountNamespace() { return qEnvironmentVariableIsSet(kMarker); }

inline bool unshareWorks()
{
    if (::geteuid() != 0)
        return false;
    char* args[] = {const_cast<char*>("unshare"), const_cast<char*>("-m"), const_cast<char*>("--propagation"),
                    const_cast<char*>("private"), const_cast<char*>("true"), nullptr};
    pid_t pid;
    if (::posix_spawnp(&pid, "unshare", nullptr, nullptr, args, environ) != 0)
        return false;
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Returns only when the namespace is not available (or already entered).
inline void enterPrivateMountNamespace(int argc, char** argv)
{
    if (inPrivateMountNamespace() || !unshareWorks())
        return;
    char* self = ::realpath(argv[0], nullptr);
    if (!self)
        return;
    std::vector<char*> args = {const_cast<char*>("unshare"), const_cast<char*>("-m"),
                               const_cast<char*>("--propagation"), const_cast<char*>("private"), self};
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    ::setenv(kMarker, "1", 1);
    ::execvp("unshare", args.data());
    ::unsetenv(kMarker);
    std::free(self);
}

} // namespace testns
