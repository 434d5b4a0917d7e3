// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which language file the program reads. First found wins:
//  1. the file beside the executable (its path with ".INI"): a file put
//     there rules;
//  2. the user's own dorvane.INI in the user's configuration folder;
//  3. in each data folder, the file for each of the user's languages
//     (dorvane.<language>.INI), then dorvane.INI, which is the French one;
//  4. none: every text keeps its built-in French default.
// Names match whatever their letter case.
#include <QString>
#include <QStringList>

struct TLanguageSearch {
    QString besideExecutable;
    QString userFile;
    QStringList dataFolders;
    QStringList languages;      // most wanted first: "en_US", "en"
};

// The search for this process: its executable, folders and environment.
TLanguageSearch SystemLanguageSearch();

// Every path the search tries, in order.
QStringList LanguageFileCandidates(const TLanguageSearch& search);

// The first candidate that exists, under the name as it is on disk; empty
// when there is none.
QString FindLanguageFile(const TLanguageSearch& search);

// FindLanguageFile(SystemLanguageSearch()): looked up afresh at each call,
// so a file added while the program runs counts at the next reading.
QString LanguageFilePath();
