// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the program's own data and the user's own files are looked for, and
// the languages the user reads. One implementation per port; tests put a
// fake behind dataPaths() with setDataPaths().
#include <QString>
#include <QStringList>

namespace platform {

class DataPaths {
public:
    virtual ~DataPaths() = default;

    // Absolute path of the running executable.
    virtual QString ExecutablePath() = 0;

    // The user's folder for the program's files ($XDG_CONFIG_HOME/dorvane).
    virtual QString UserConfigFolder() = 0;

    // The user's base folders as the system names them, each as given (not
    // cleaned, so that messages show the path the user set): configuration
    // (the settings store and the start-at-login entries live below it),
    // runtime (empty when the session has none) and cache.
    virtual QString UserConfigBase() = 0;
    virtual QString UserRuntimeFolder() = 0;
    virtual QString UserCacheBase() = 0;

    // Folders that may hold the program's data, in search order: share/dorvane
    // beside the executable's folder (the build tree, or an installed prefix),
    // then $XDG_DATA_HOME/dorvane and each of $XDG_DATA_DIRS/dorvane. Each
    // folder once.
    virtual QStringList DataFolders() = 0;

    // The user's languages for messages, most wanted first, the way gettext
    // takes them from LANGUAGE, LC_ALL, LC_MESSAGES and LANG: "de_AT.UTF-8"
    // gives "de_AT", "de". Empty for the C and POSIX locales.
    virtual QStringList MessageLanguages() = 0;
};

DataPaths& dataPaths();
void setDataPaths(DataPaths* fake);     // nullptr restores the system's

} // namespace platform
