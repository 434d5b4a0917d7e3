// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/xdg/DataPaths.h"

#include "platform/xdg/BaseFolders.h"

#include <QDir>
#include <QFileInfo>

namespace platform {

namespace {

// An XDG variable that is unset, empty or relative takes its default.
QString xdgHome(const char* name, const char* fallback)
{
    const QString v = qEnvironmentVariable(name);
    // Cleaned here, unlike xdg::ConfigHome(): "/c/" becomes "/c".
    if (!v.isEmpty() && QDir::isAbsolutePath(v))
        return QDir::cleanPath(v);
    return QDir::homePath() + QLatin1Char('/') + QLatin1String(fallback);
}

bool isCLocale(const QString& locale)
{
    return locale.isEmpty() || locale == u"C" || locale == u"POSIX";
}

// "ll_CC.codeset@modifier" -> ll_CC@modifier, ll_CC, ll@modifier, ll.
void addVariants(const QString& entry, QStringList& out)
{
    QString name = entry;
    QString modifier;
    // The modifier goes first and keeps its '@': in "sr_RS.UTF-8@latin" it follows the codeset,
    // and the cut at the dot below would lose it.
    if (const qsizetype at = name.indexOf(u'@'); at >= 0) {
        modifier = name.mid(at);
        name.truncate(at);
    }
    if (const qsizetype dot = name.indexOf(u'.'); dot >= 0)
        name.truncate(dot);
    // Tested after the codeset is cut, so "C.UTF-8" has become "C" here and adds nothing.
    if (isCLocale(name) || name.contains(u'/'))
        return;
    const QString language = name.section(u'_', 0, 0);
    // "de_DE.UTF-8" gives de_DE, de: without a modifier the four candidates are two pairs, and the
    // repeats are dropped.
    for (const QString& v : {name + modifier, name, language + modifier, language})
        if (!v.isEmpty() && !out.contains(v))
            out << v;
}

} // namespace

QString XdgDataPaths::UserConfigBase() { return xdg::ConfigHome(); }
QString XdgDataPaths::UserRuntimeFolder() { return xdg::RuntimeDir(); }
QString XdgDataPaths::UserCacheBase() { return xdg::CacheHome(); }

QString XdgDataPaths::UserConfigFolder()
{
    return xdgHome("XDG_CONFIG_HOME", ".config") + QLatin1String("/dorvane");
}

QStringList XdgDataPaths::DataFolders()
{
    QStringList folders;
    auto add = [&folders](const QString& base) {
        if (base.isEmpty() || !QDir::isAbsolutePath(base))
            return;
        // Cleaned before the comparison, so "/usr/share/" and "/usr/share" count as one folder;
        // the first place found is kept.
        const QString f = QDir::cleanPath(base + QLatin1String("/dorvane"));
        if (!folders.contains(f))
            folders << f;
    };
    const QString exe = ExecutablePath();
    // For /usr/bin/dorvane this gives /usr/share/dorvane, which then stays ahead of the user's
    // data folder.
    if (!exe.isEmpty())
        add(QFileInfo(exe).absolutePath() + QLatin1String("/../share"));
    add(xdgHome("XDG_DATA_HOME", ".local/share"));
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share/:/usr/share/");
    for (const QString& d : dirs.split(u':', Qt::SkipEmptyParts))
        add(d);
    return folders;
}

QStringList XdgDataPaths::MessageLanguages()
{
    // The locale of the messages category decides; LANGUAGE is a list of
    // preferences that counts only when that locale is not C (gettext's
    // rule: "C.UTF-8" does not close it, but names no language itself).
    QString locale;
    // The first non-empty variable decides even when it says C: LC_ALL=C hides LANG=de_DE.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = qEnvironmentVariable(name);
        if (!locale.isEmpty())
            break;
    }
    QStringList languages;
    if (isCLocale(locale))
        return languages;
    const QString list = qEnvironmentVariable("LANGUAGE");
    // The entries share one list, so "de_AT:de_DE" gives de_AT, de, de_DE.
    for (const QString& entry : list.split(u':', Qt::SkipEmptyParts))
        addVariants(entry, languages);
    // Also reached when LANGUAGE is set but names no language, as "C" does. With LANG=C.UTF-8 the
    // list then stays empty.
    if (languages.isEmpty())
        addVariants(locale, languages);
    return languages;
}

} // namespace platform
