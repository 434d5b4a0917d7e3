// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/PlatformTexts.h"

#include "settings/CopyMessages.h"
#include "settings/IniFile.h"
#include "settings/LanguageLookup.h"
#include "settings/StoreMessages.h"

namespace {

// Fills text records from the language file by table: each row ties a key phrase to the field that
// receives its text. LoadPlatformTexts opens the file once, reads the copy texts through the table
// and the store texts through ReadStoreTexts, and hands both sets on. The row and its reader are
// templates over the record type, so another record needs only its own table.
template <typename Texts>
struct Row {
    // Written without quotes; read adds the double quotes that belong to the key.
    const char* phrase;
    QString Texts::*field;
};

using settings::CopyTexts;

// Key phrases of the language file; "%1" and "%2" stay in the texts.
const Row<CopyTexts> kCopyRows[] = {
    {"Copying files", &CopyTexts::title},
    {"Copying...", &CopyTexts::copying},
    {"Copying %1...", &CopyTexts::copyingName},
    {"Stop copying", &CopyTexts::stop},
    {"%1 already exists in %2. Replace it?", &CopyTexts::replaceQuestion},
    {"Replace", &CopyTexts::replace},
    {"Replace all", &CopyTexts::replaceAll},
    {"Skip", &CopyTexts::skip},
    {"Cancel copying", &CopyTexts::cancel},
    {"Destination %1 not available", &CopyTexts::destinationMissing},
    {"Cannot read %1: %2", &CopyTexts::cannotRead},
    {"Cannot copy %1: %2", &CopyTexts::cannotCopy},
    {"%1 is a special file", &CopyTexts::specialFile},
    {"Special files not copied:", &CopyTexts::specialFilesSkipped},
    {"And %1 more", &CopyTexts::andMore},
    {"Folder %1 into itself", &CopyTexts::intoItself},
    {"Folder %1 over a file", &CopyTexts::folderOverFile},
    {"File %1 over a folder", &CopyTexts::fileOverFolder},
    {"Cannot create the folder %1: %2", &CopyTexts::cannotCreateFolder},
    {"Cannot read the folder %1: %2", &CopyTexts::cannotReadFolder},
    {"Cannot read the link %1: %2", &CopyTexts::cannotReadLink},
    {"Cannot copy the link %1: %2", &CopyTexts::cannotCopyLink},
    {"No free space", &CopyTexts::noSpace},
    {"Read-only", &CopyTexts::readOnly},
    {"Permission denied", &CopyTexts::denied},
    {"No longer exists", &CopyTexts::gone},
    {"Input/output error", &CopyTexts::ioError},
    {"Name too long", &CopyTexts::nameTooLong},
    {"Not accepted", &CopyTexts::notAccepted},
    {"File too large", &CopyTexts::tooLarge},
    {"Error %1", &CopyTexts::otherError},
};

// N comes from the table itself, so a new row is picked up without a count to maintain.
template <typename Texts, size_t N>
Texts read(const TIniFile& ini, const Row<Texts> (&rows)[N])
{
    Texts texts;   // the defaults
    // The field's present text is passed as the default, so a missing phrase leaves it unchanged,
    // and a field with no row keeps its built-in text.
    for (const Row<Texts>& row : rows)
        texts.*row.field = ini.ReadString(QStringLiteral("Language"),
                                          u'"' + QString::fromUtf8(row.phrase) + u'"', texts.*row.field);
    return texts;
}

} // namespace

settings::CopyTexts ReadCopyTexts(const TIniFile& ini)
{
    return read(ini, kCopyRows);
}

void LoadPlatformTexts()
{
    const TIniFile ini(LanguageFilePath());
    platform::SetCopyTexts(settings::PlatformCopyTexts(ReadCopyTexts(ini)));
    settings::SetStoreTexts(settings::ReadStoreTexts(ini));
}
