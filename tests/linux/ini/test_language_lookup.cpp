// SPDX-License-Identifier: GPL-3.0-or-later
// Which language file is read through the Linux port's folders (XDG) and
// languages (LANGUAGE, LC_ALL, LC_MESSAGES, LANG, as gettext takes them).
#include "platform/Desktop.h"
#include "settings/IniFile.h"
#include "settings/LanguageLookup.h"
#include "tests/support/LanguageFolder.h"

#include <QDir>
#include <QFile>
#include <QTest>

using testlang::shipped;
using testlang::touch;

namespace {

// Checks which language file LanguageFilePath() picks for a given environment and set of files.
// Each row of lookupOrder_data() names variables to set, files to create and the file that must
// win, the last two in one short notation. lookupOrder() replaces the process's own language
// variables and XDG folders, creates the files, then compares the path found with the expected
// one. cleanup() runs after every row, because a file left by one row could win the next.
const char* const kEnv[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                            "XDG_DATA_DIRS"};

} // namespace

class TestLanguageLookup : public QObject {
    Q_OBJECT

    testlang::Folders m_files;
    // Both are references into m_files, which is declared first so that it is constructed when
    // they bind. They follow later changes to its paths.
    const QString& m_tmp = m_files.tmp;
    const QString& m_beside = m_files.beside;

private slots:
    void initTestCase()
    {
        // A failure here makes Qt Test leave out every row, since the rows expecting a shipped
        // file could not pass.
        QVERIFY2(m_files.init(), "the build's language files are missing");
    }

    void cleanup()
    {
        m_files.clean();
    }

    // Through the process's own environment and folders; the build's
    // share/dorvane beside the test's bin folder holds the shipped files.
    void lookupOrder_data()
    {
        QTest::addColumn<QStringList>("env");       // NAME=value
        QTest::addColumn<QStringList>("files");     // beside, user:<name>, data:<name>, sys:<name>
        QTest::addColumn<QString>("expected");      // the same notation, or shipped:<name>
        // A typed empty list, so that each row still streams exactly one value per column.
        const QStringList none;
        QTest::newRow("English by LANG=en_US.UTF-8") << QStringList{"LANG=en_US.UTF-8"} << none << "shipped:dorvane.en.INI";
        QTest::newRow("French by LANG") << QStringList{"LANG=fr_FR.UTF-8"} << none << "shipped:dorvane.INI";
        QTest::newRow("no translation: generic") << QStringList{"LANG=de_DE.UTF-8"} << none << "shipped:dorvane.INI";
        QTest::newRow("C is generic") << QStringList{"LANG=C"} << none << "shipped:dorvane.INI";
        // LC_ALL is read first, so POSIX decides and the English LANG is not reached.
        QTest::newRow("POSIX is generic") << QStringList{"LC_ALL=POSIX", "LANG=en_US.UTF-8"} << none
                                          << "shipped:dorvane.INI";
        QTest::newRow("nothing set is C") << none << none << "shipped:dorvane.INI";
        QTest::newRow("LANGUAGE ignored under C") << QStringList{"LANG=C", "LANGUAGE=en"} << none
                                                  << "shipped:dorvane.INI";
        // There is no German file, so de is passed over and en_GB falls back to the plain en file.
        QTest::newRow("LANGUAGE list before LANG") << QStringList{"LANG=fr_FR.UTF-8", "LANGUAGE=de:en_GB"} << none
                                                   << "shipped:dorvane.en.INI";
        // French counts as found in the generic file, so the search stops there and does not go on
        // to en, unlike the German entry above.
        QTest::newRow("LANGUAGE with French first") << QStringList{"LANG=en_US.UTF-8", "LANGUAGE=fr:en"} << none
                                                    << "shipped:dorvane.INI";
        QTest::newRow("LC_ALL before LANG") << QStringList{"LC_ALL=en_GB.UTF-8", "LANG=fr_FR.UTF-8"} << none
                                            << "shipped:dorvane.en.INI";
        QTest::newRow("LC_MESSAGES before LANG") << QStringList{"LC_MESSAGES=en_AU", "LANG=fr_FR.UTF-8"} << none
                                                 << "shipped:dorvane.en.INI";
        QTest::newRow("modifier and codeset") << QStringList{"LANG=en_IE.ISO-8859-15@euro"} << none
                                              << "shipped:dorvane.en.INI";
        // The user's generic file beats the shipped English one: the folder counts before the
        // language.
        QTest::newRow("the user's own file wins") << QStringList{"LANG=en_US.UTF-8"}
                                                  << QStringList{"user:dorvane.INI"} << "user:dorvane.INI";
        QTest::newRow("the user's file in lower case") << QStringList{"LANG=en_US.UTF-8"}
                                                       << QStringList{"user:dorvane.ini"} << "user:dorvane.ini";
        QTest::newRow("the file beside the executable rules") << QStringList{"LANG=en_US.UTF-8"}
                                                              << QStringList{"beside", "user:dorvane.INI"} << "beside";
        QTest::newRow("data folders come after the build's") << QStringList{"LANG=en_US.UTF-8"}
                                                             << QStringList{"data:dorvane.en.INI", "sys:dorvane.INI"}
                                                             << "shipped:dorvane.en.INI";
    }

    void lookupOrder()
    {
        QFETCH(QStringList, env);
        QFETCH(QStringList, files);
        QFETCH(QString, expected);
        // Clears what the caller's session set, or a row such as "nothing set is C" would depend
        // on the machine running it.
        for (const char* name : kEnv)
            qunsetenv(name);
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_tmp + "/config"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_tmp + "/data"));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(m_tmp + "/sys"));
        for (const QString& e : env)
            qputenv(qPrintable(e.section(u'=', 0, 0)), e.section(u'=', 1).toUtf8());
        // Turns the rows' notation into a path: "user:dorvane.INI" becomes
        // config/dorvane/dorvane.INI under the temporary folder, where XDG_CONFIG_HOME points.
        // "beside" has no colon, so its name part is empty and unused.
        auto place = [&](const QString& spec) {
            const QString where = spec.section(u':', 0, 0), name = spec.section(u':', 1);
            if (where == u"beside")
                return m_beside;
            if (where == u"shipped")
                return QDir::cleanPath(shipped(qPrintable(name)));
            if (where == u"user")
                return m_tmp + "/config/dorvane/" + name;
            // For data and sys the prefix is itself the folder name, so it must match the
            // XDG_DATA_HOME and XDG_DATA_DIRS values set above.
            return m_tmp + u'/' + where + "/dorvane/" + name;
        };
        for (const QString& f : files)
            touch(place(f));
        // The comparison is of text, so the found path is cleaned like the shipped one; a leftover
        // ".." would make the same file look different.
        QCOMPARE(QDir::cleanPath(LanguageFilePath()), place(expected));
    }

};

QTEST_GUILESS_MAIN(TestLanguageLookup)
#include "test_language_lookup.moc"
