// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/CopyMessages.h"

#include <cerrno>

namespace settings {

using platform::CopyProblem;

// Picks a text by errno value; several numbers may share one, as ENOSPC and EDQUOT both give
// noSpace.
QString CopyErrorReason(int err, const CopyTexts& t)
{
    switch (err) {
    case ENOSPC:
    case EDQUOT: return t.noSpace;
    case EROFS: return t.readOnly;
    case EACCES:
    case EPERM: return t.denied;
    case ENOENT: return t.gone;
    case EIO: return t.ioError;
    case ENAMETOOLONG: return t.nameTooLong;
    case EINVAL: return t.notAccepted;
    case EFBIG: return t.tooLarge;
    default: break;
    }
    // The number itself fills %1, so with the default texts an unlisted 9999 reads "erreur 9999."
    return t.otherError.arg(err);
}

QString DescribeCopyProblem(const CopyProblem& p, const CopyTexts& t)
{
    // Worked out for every kind, but kinds whose text takes only the name ignore it, so p.error
    // doesn't matter for them.
    const QString reason = CopyErrorReason(p.error, t);
    switch (p.what) {
    case CopyProblem::DestinationMissing: return t.destinationMissing.arg(p.file);
    // Both values go in through one arg call: a file name that itself contains "%2" stays intact,
    // where chained calls would put the reason inside it.
    case CopyProblem::CannotRead: return t.cannotRead.arg(p.file, reason);
    case CopyProblem::CannotCopy: return t.cannotCopy.arg(p.file, reason);
    case CopyProblem::SpecialFile: return t.specialFile.arg(p.file);
    // With two names in files and more at 3, this gives the heading, two name lines and "… et 3
    // autres."
    case CopyProblem::SpecialFilesSkipped: {
        QString message = t.specialFilesSkipped;
        for (const QString& name : p.files)
            message += u'\n' + name;
        if (p.more > 0)
            message += u'\n' + t.andMore.arg(p.more);
        return message;
    }
    case CopyProblem::IntoItself: return t.intoItself.arg(p.file);
    case CopyProblem::FolderOverFile: return t.folderOverFile.arg(p.file);
    case CopyProblem::FileOverFolder: return t.fileOverFolder.arg(p.file);
    case CopyProblem::CannotCreateFolder: return t.cannotCreateFolder.arg(p.file, reason);
    case CopyProblem::CannotReadFolder: return t.cannotReadFolder.arg(p.file, reason);
    case CopyProblem::CannotReadLink: return t.cannotReadLink.arg(p.file, reason);
    case CopyProblem::CannotCopyLink: return t.cannotCopyLink.arg(p.file, reason);
    }
    // A kind that matches no case gives a null string.
    return {};
}

// Fields are copied one by one, so a new dialog text needs its own line here to reach the platform
// layer.
platform::CopyTexts PlatformCopyTexts(const CopyTexts& t)
{
    platform::CopyTexts out;
    out.title = t.title;
    out.copying = t.copying;
    out.copyingName = t.copyingName;
    out.stop = t.stop;
    out.replaceQuestion = t.replaceQuestion;
    out.replace = t.replace;
    out.replaceAll = t.replaceAll;
    out.skip = t.skip;
    out.cancel = t.cancel;
    // The copy thread calls it: it keeps its own copy of the texts.
    out.describe = [t](const CopyProblem& p) { return DescribeCopyProblem(p, t); };
    return out;
}

} // namespace settings
