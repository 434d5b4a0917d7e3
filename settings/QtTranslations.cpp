// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/QtTranslations.h"
#include "settings/LanguageLookup.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTranslator>

// Picks Qt's own translations to suit the language file in use. LoadQtTranslations takes the
// language from the file's name through LanguageOfFile, so Qt's dialogs follow the file that was
// found. When no translation loads, nothing is installed.
QString LanguageOfFile(const QString& path)
{
    // name.<language>.INI, the language as the search named it.
    static const QRegularExpression tagged(QStringLiteral("^[^.]+\\.([A-Za-z]{2,3}(?:_[A-Za-z]{2})?)\\.ini$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = tagged.match(QFileInfo(path).fileName());
    return m.hasMatch() ? m.captured(1) : QStringLiteral("fr");
}

void LoadQtTranslations()
{
    auto* app = QCoreApplication::instance();
    if (!app)
        return;
    const QString language = LanguageOfFile(LanguageFilePath());
    // The application is the parent because installing a translator does not hand over ownership,
    // and it must outlive this method.
    auto* qt = new QTranslator(app);
    // qt_<language> gathers Qt's modules; en_US falls back to en.
    if (qt->load(QLocale(language), QStringLiteral("qt"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    else
        delete qt;
}
