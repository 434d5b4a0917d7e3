// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/StoreMessages.h"

#include "settings/IniFile.h"

#include <cerrno>
#include <cstring>

namespace settings {

namespace {

using platform::StoreProblem;

// Facts about a settings file problem become sentences for the user here, built from one shared
// set of texts. ReadStoreTexts() fills a set from the language file by walking kRows, and
// SetStoreTexts() makes it the current one. DescribeStoreProblem() reads the current set at each
// call, so texts must be set before a problem is described, or the built-in defaults appear.
// DescribeSaveError() puts the exception's own message in front of that description.
struct Row {
    const char* phrase;
    // A pointer to member lets one loop fill the whole structure: the same field supplies the
    // default and receives the text read.
    QString StoreTexts::*field;
};

// Key phrases of the language file.
const Row kRows[] = {
    {"Settings file %1 unreadable (%2)", &StoreTexts::unreadable},
    {"%1, line %2", &StoreTexts::atLine},
    {"Kept as %1", &StoreTexts::keptAs},
    {"Default settings used", &StoreTexts::defaultsUsed},
    {"Kept as %1, current settings saved", &StoreTexts::keptAsSaved},
    {"Current settings saved in its place", &StoreTexts::savedInPlace},
    {"Settings file %1 cannot be read: %2", &StoreTexts::cannotRead},
    {"Left as it is, default settings used", &StoreTexts::leftAsIs},
    {"Settings file %1 cannot be written: %2", &StoreTexts::cannotWrite},
    {"Settings not saved", &StoreTexts::notSaved},
    {"Stopped during start-up", &StoreTexts::stoppedAtStart},
    {"Stopped without an answer", &StoreTexts::stoppedUnanswered},
    {"Settings file: not a settings file", &StoreTexts::notAStore},
    {"Settings file: not a regular file", &StoreTexts::notAFile},
    {"Settings file: not text", &StoreTexts::notText},
    {"Settings file: too large", &StoreTexts::tooLarge},
    {"Settings file: syntax error", &StoreTexts::badLine},
    {"Settings file: disk full", &StoreTexts::diskFull},
    {"Settings file: read-only file system", &StoreTexts::readOnly},
    {"Settings file: access denied", &StoreTexts::denied},
    {"Settings file: too many open files", &StoreTexts::tooManyFiles},
    {"Settings file: out of memory", &StoreTexts::noMemory},
    {"Settings file: input/output error", &StoreTexts::ioError},
    {"Settings file: system error %1 (%2)", &StoreTexts::otherError},
};

StoreTexts& current()
{
    // Built on first use, so the defaults are ready even if no texts were ever set.
    static StoreTexts texts;
    return texts;
}

QString syntaxReason(StoreProblem::Syntax syntax, const StoreTexts& t)
{
    switch (syntax) {
    case StoreProblem::NotAStore: return t.notAStore;
    case StoreProblem::NotAFile: return t.notAFile;
    case StoreProblem::NotText: return t.notText;
    case StoreProblem::TooLarge: return t.tooLarge;
    // Leaves the switch for the return below, which also serves a value outside the enumeration.
    case StoreProblem::BadLine: break;
    }
    return t.badLine;
}

QString systemReason(int err, const StoreTexts& t)
{
    switch (err) {
    case ENOSPC:
    // An exhausted quota is told to the user as a full disk.
    case EDQUOT: return t.diskFull;
    case EROFS: return t.readOnly;
    case EACCES:
    case EPERM: return t.denied;
    case EMFILE:
    case ENFILE: return t.tooManyFiles;
    case ENOMEM: return t.noMemory;
    case EIO: return t.ioError;
    default: break;
    }
    // Both arguments go into one arg() call, so a "%1" or "%2" inside the system's text is not
    // replaced in turn. strerror() answers in the locale's encoding, hence fromLocal8Bit().
    return t.otherError.arg(QString::number(err), QString::fromLocal8Bit(std::strerror(err)));
}

} // namespace

StoreTexts ReadStoreTexts(const TIniFile& ini)
{
    StoreTexts texts;   // the defaults
    // The key includes the double quotes: the phrase Kept as %1 is looked up as "Kept as %1" in
    // the Language section.
    for (const Row& row : kRows)
        texts.*row.field = ini.ReadString(QStringLiteral("Language"),
                                          u'"' + QString::fromUtf8(row.phrase) + u'"', texts.*row.field);
    return texts;
}

void SetStoreTexts(const StoreTexts& texts)
{
    // Assigns into the existing object, so a reference obtained from storeTexts() earlier shows
    // the new texts.
    current() = texts;
}

const StoreTexts& storeTexts()
{
    return current();
}

QString DescribeStoreProblem(const StoreProblem& p, StoreStage stage)
{
    const StoreTexts& t = current();
    const bool save = stage == StoreStage::Save;
    switch (p.what) {
    case StoreProblem::Damaged: {
        const QString where = p.line > 0 ? t.atLine.arg(p.file, QString::number(p.line)) : p.file;
        // An empty keptAs means there is no kept copy to name. Only the two texts with a
        // placeholder go through arg().
        const QString done = !p.keptAs.isEmpty() ? (save ? t.keptAsSaved : t.keptAs).arg(p.keptAs)
                                                 : (save ? t.savedInPlace : t.defaultsUsed);
        return t.unreadable.arg(where, syntaxReason(p.syntax, t)) + u' ' + done;
    }
    case StoreProblem::Unreadable:
        return t.cannotRead.arg(p.file, systemReason(p.error, t)) + u' ' + (save ? t.notSaved : t.leftAsIs);
    case StoreProblem::NotWritten:
        return t.cannotWrite.arg(p.file, systemReason(p.error, t)) + u' ' + t.notSaved;
    }
    // Reached only for a value outside the enumeration.
    return {};
}

QString DescribeSaveError(const platform::ERegistryException& e)
{
    // Without problem details there is no second line, and the message stands as it is.
    if (!e.problem)
        return e.message();
    return e.message() + u'\n' + DescribeStoreProblem(*e.problem, StoreStage::Save);
}

} // namespace settings
