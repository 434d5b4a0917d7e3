// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The XDG base folders the user's environment names, each as given (not
// cleaned): what the settings store, the start-at-login entries and a
// freedesktop port's data paths share.
#include <QString>

namespace platform::xdg {

QString ConfigHome();   // $XDG_CONFIG_HOME, else ~/.config
QString RuntimeDir();   // $XDG_RUNTIME_DIR, else empty
QString CacheHome();    // $XDG_CACHE_HOME, else ~/.cache

} // namespace platform::xdg
