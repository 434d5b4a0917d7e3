// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What stopped a copy, or what it passed over, as facts: the program puts
// them into the user's words (settings/CopyMessages.h).
#include <QString>
#include <QStringList>

namespace platform {

struct CopyProblem {
    enum What {
        DestinationMissing,    // file: the destination folder
        CannotRead,            // file: the source; error
        CannotCopy,            // file: the name in the destination; error
        SpecialFile,           // file: the one special file passed over
        SpecialFilesSkipped,   // files: the first of those passed over; more: how many beyond them
        IntoItself,            // file: the folder's name
        FolderOverFile,        // file: the folder's name
        FileOverFolder,        // file: the file's name
        CannotCreateFolder,    // file: the folder's name; error
        CannotReadFolder,      // file: the source folder; error
        CannotReadLink,        // file: the source link; error
        CannotCopyLink,        // file: the link's name; error
    };
    What what = CannotCopy;
    QString file;
    int error = 0;         // the system's error number, where one is given
    QStringList files;     // SpecialFilesSkipped
    qsizetype more = 0;    // SpecialFilesSkipped
};

} // namespace platform
