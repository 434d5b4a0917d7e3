// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/LanguageLookup.h"

#include "platform/DataPaths.h"
#include "platform/Desktop.h"
#include "settings/IniFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace {

const QString kGeneric = QStringLiteral("dorvane.INI");


// The path as it is on disk when a file of that name exists in any letter
// case (the system the texts were first written for ignored case).
QString existing(const QString& path)
{
    const QFileInfo fi(path);
    if (fi.exists())
        return fi.isDir() ? QString() : path;
    const QDir dir = fi.dir();
    if (!dir.exists())
        return {};
    // Compared one by one: the name may hold characters that a name filter
    // would take as wildcards. Special files count too; the reader then
    // treats them as unreadable.
    QDirIterator it(dir.path(), QDir::Files | QDir::System | QDir::Hidden);
    while (it.hasNext()) {
        it.next();
        if (it.fileName().compare(fi.fileName(), Qt::CaseInsensitive) == 0)
            return it.filePath();
    }
    return {};
}

} // namespace

TLanguageSearch SystemLanguageSearch()
{
    TLanguageSearch s;
    s.besideExecutable = LanguageFileName(platform::dataPaths().ExecutablePath());
    s.userFile = platform::dataPaths().UserConfigFolder() + u'/' + kGeneric;
    s.dataFolders = platform::dataPaths().DataFolders();
    s.languages = platform::dataPaths().MessageLanguages();
    return s;
}

QStringList LanguageFileCandidates(const TLanguageSearch& search)
{
    QStringList out;
    auto add = [&out](const QString& path) {
        if (!path.isEmpty() && !out.contains(path))
            out << path;
    };
    add(search.besideExecutable);
    add(search.userFile);
    for (const QString& folder : search.dataFolders) {
        for (const QString& language : search.languages) {
            // The generic file is the French one: a French reader who
            // also lists another language keeps French.
            add(folder + QStringLiteral("/dorvane.") + language + QStringLiteral(".INI"));
            if (language == u"fr")
                add(folder + u'/' + kGeneric);
        }
        add(folder + u'/' + kGeneric);
    }
    return out;
}

QString FindLanguageFile(const TLanguageSearch& search)
{
    for (const QString& candidate : LanguageFileCandidates(search))
        if (const QString path = existing(candidate); !path.isEmpty())
            return path;
    return {};
}

QString LanguageFilePath()
{
    return FindLanguageFile(SystemLanguageSearch());
}
