// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's own dialogs follow the language of the program's texts.
#include "settings/QtTranslations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QTest>

class TestQtTranslations : public QObject {
    Q_OBJECT

private slots:
    void languageOfFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("language");
        QTest::newRow("the French file") << "/usr/share/dorvane/dorvane.INI" << "fr";
        QTest::newRow("beside the executable") << "/usr/bin/dorvane.INI" << "fr";
        QTest::newRow("English") << "/usr/share/dorvane/dorvane.en.INI" << "en";
        QTest::newRow("a region, another case") << "/home/u/.local/share/dorvane/Dorvane.en_US.ini" << "en_US";
        QTest::newRow("none: the built-in texts") << "" << "fr";
    }

    void languageOfFile()
    {
        QFETCH(QString, path);
        QFETCH(QString, language);
        QCOMPARE(LanguageOfFile(path), language);
    }

    // The built-in French texts give Qt's French, the English file Qt's own.
    void colourDialogFollows()
    {
        if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_fr.qm"))
            QFAIL("Qt's translations are missing (scripts/deps.sh test installs qt6-translations-l10n)");
        // No language file anywhere: the French built-in texts.
        LoadQtTranslations();
        QCOMPARE(QCoreApplication::translate("QColorDialog", "Select Color"), QStringLiteral("Sélectionner une couleur"));
    }
};

QTEST_GUILESS_MAIN(TestQtTranslations)
#include "test_qttranslations.moc"
