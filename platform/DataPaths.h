// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the program's own data and the user's own files are looked for, and
// the languages the user reads.
#include <QString>
#include <QStringList>

namespace platform {

// The user's folder for the program's files ($XDG_CONFIG_HOME/dorvane).
QString UserConfigFolder();

// The user's base folders as the system names them, each as given (not
// cleaned, so that messages show the path the user set): configuration
// (the settings store and the start-at-login entries live below it),
// runtime (empty when the session has none) and cache.
QString UserConfigBase();
QString UserRuntimeFolder();
QString UserCacheBase();

// Folders that may hold the program's data, in search order: share/dorvane
// beside the executable's folder (the build tree, or an installed prefix),
// then $XDG_DATA_HOME/dorvane and each of $XDG_DATA_DIRS/dorvane. Each
// folder once.
QStringList DataFolders();

// The user's languages for messages, most wanted first, the way gettext
// takes them from LANGUAGE, LC_ALL, LC_MESSAGES and LANG: "de_AT.UTF-8"
// gives "de_AT", "de". Empty for the C and POSIX locales.
QStringList MessageLanguages();

} // namespace platform
