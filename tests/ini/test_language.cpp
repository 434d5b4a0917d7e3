// SPDX-License-Identifier: GPL-3.0-or-later
// Which language file is read, and the language files the build ships.
#include "platform/Desktop.h"
#include "settings/IniFile.h"
#include "settings/LanguageLookup.h"
#include "settings/PlatformTexts.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <sys/stat.h>

namespace {

void touch(const QString& path, const QByteArray& body = "[Language]\n")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(body);
}

QString shipped(const char* name)
{
    return qEnvironmentVariable("DORVANE_BINARY_DIR") + "/share/dorvane/" + QLatin1String(name);
}

// The key phrases of a language file, in file order.
QStringList keys(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    static const QRegularExpression key(QStringLiteral("^\\s*(\"[^=]*\")\\s*="));
    for (const QString& line : TIniFile::Decode(f.readAll()).split(u'\n'))
        if (const auto m = key.match(line); m.hasMatch())
            out << m.captured(1);
    return out;
}

const char* const kEnv[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                            "XDG_DATA_DIRS"};

} // namespace

class TestLanguage : public QObject {
    Q_OBJECT

    QString m_tmp;
    QString m_beside;

private slots:
    void initTestCase()
    {
        m_tmp = qEnvironmentVariable("DORVANE_TEST_TMP") + "/lookup";
        m_beside = LanguageFileName(platform::ExecutablePath());
        QVERIFY(QFile::exists(shipped("dorvane.INI")));
        QVERIFY(QFile::exists(shipped("dorvane.en.INI")));
    }

    void cleanup()
    {
        QDir(m_tmp).removeRecursively();
        QFile::remove(m_beside);
    }

    void candidatesInOrder_data()
    {
        QTest::addColumn<QStringList>("languages");
        QTest::addColumn<QStringList>("expected");
        const QStringList head = {"/bin/dorvane.INI", "/cfg/dorvane.INI"};
        QTest::newRow("no language") << QStringList{}
                                     << head + QStringList{"/a/dorvane.INI", "/b/dorvane.INI"};
        QTest::newRow("each folder: language, then generic")
            << QStringList{"en_US", "en"}
            << head + QStringList{"/a/dorvane.en_US.INI", "/a/dorvane.en.INI", "/a/dorvane.INI",
                                  "/b/dorvane.en_US.INI", "/b/dorvane.en.INI", "/b/dorvane.INI"};
        // The generic file is the French one: French listed first keeps it.
        QTest::newRow("French before English")
            << QStringList{"fr_CA", "fr", "en"}
            << head + QStringList{"/a/dorvane.fr_CA.INI", "/a/dorvane.fr.INI", "/a/dorvane.INI",
                                  "/a/dorvane.en.INI", "/b/dorvane.fr_CA.INI", "/b/dorvane.fr.INI",
                                  "/b/dorvane.INI", "/b/dorvane.en.INI"};
    }

    void candidatesInOrder()
    {
        QFETCH(QStringList, languages);
        QFETCH(QStringList, expected);
        const TLanguageSearch s{"/bin/dorvane.INI", "/cfg/dorvane.INI", {"/a", "/b"}, languages};
        QCOMPARE(LanguageFileCandidates(s), expected);
    }

    // Through the process's own environment and folders; the build's
    // share/dorvane beside the test's bin folder holds the shipped files.
    void lookupOrder_data()
    {
        QTest::addColumn<QStringList>("env");       // NAME=value
        QTest::addColumn<QStringList>("files");     // beside, user:<name>, data:<name>, sys:<name>
        QTest::addColumn<QString>("expected");      // the same notation, or shipped:<name>
        const QStringList none;
        QTest::newRow("English by LANG=en_US.UTF-8") << QStringList{"LANG=en_US.UTF-8"} << none << "shipped:dorvane.en.INI";
        QTest::newRow("French by LANG") << QStringList{"LANG=fr_FR.UTF-8"} << none << "shipped:dorvane.INI";
        QTest::newRow("no translation: generic") << QStringList{"LANG=de_DE.UTF-8"} << none << "shipped:dorvane.INI";
        QTest::newRow("C is generic") << QStringList{"LANG=C"} << none << "shipped:dorvane.INI";
        QTest::newRow("POSIX is generic") << QStringList{"LC_ALL=POSIX", "LANG=en_US.UTF-8"} << none
                                          << "shipped:dorvane.INI";
        QTest::newRow("nothing set is C") << none << none << "shipped:dorvane.INI";
        QTest::newRow("LANGUAGE ignored under C") << QStringList{"LANG=C", "LANGUAGE=en"} << none
                                                  << "shipped:dorvane.INI";
        QTest::newRow("LANGUAGE list before LANG") << QStringList{"LANG=fr_FR.UTF-8", "LANGUAGE=de:en_GB"} << none
                                                   << "shipped:dorvane.en.INI";
        QTest::newRow("LANGUAGE with French first") << QStringList{"LANG=en_US.UTF-8", "LANGUAGE=fr:en"} << none
                                                    << "shipped:dorvane.INI";
        QTest::newRow("LC_ALL before LANG") << QStringList{"LC_ALL=en_GB.UTF-8", "LANG=fr_FR.UTF-8"} << none
                                            << "shipped:dorvane.en.INI";
        QTest::newRow("LC_MESSAGES before LANG") << QStringList{"LC_MESSAGES=en_AU", "LANG=fr_FR.UTF-8"} << none
                                                 << "shipped:dorvane.en.INI";
        QTest::newRow("modifier and codeset") << QStringList{"LANG=en_IE.ISO-8859-15@euro"} << none
                                              << "shipped:dorvane.en.INI";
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
        for (const char* name : kEnv)
            qunsetenv(name);
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_tmp + "/config"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_tmp + "/data"));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(m_tmp + "/sys"));
        for (const QString& e : env)
            qputenv(qPrintable(e.section(u'=', 0, 0)), e.section(u'=', 1).toUtf8());
        auto place = [&](const QString& spec) {
            const QString where = spec.section(u':', 0, 0), name = spec.section(u':', 1);
            if (where == u"beside")
                return m_beside;
            if (where == u"shipped")
                return QDir::cleanPath(shipped(qPrintable(name)));
            if (where == u"user")
                return m_tmp + "/config/dorvane/" + name;
            return m_tmp + u'/' + where + "/dorvane/" + name;
        };
        for (const QString& f : files)
            touch(place(f));
        QCOMPARE(QDir::cleanPath(LanguageFilePath()), place(expected));
    }

    void folderSearch()
    {
        const QString a = m_tmp + "/a", b = m_tmp + "/b";
        const TLanguageSearch s{m_tmp + "/none.INI", m_tmp + "/cfg/dorvane.INI", {a, b}, {"en_US", "en"}};
        QCOMPARE(FindLanguageFile(s), QString());

        // Later folders count only when the earlier ones have nothing.
        touch(b + "/dorvane.en.INI");
        QCOMPARE(FindLanguageFile(s), b + "/dorvane.en.INI");
        touch(a + "/dorvane.INI");
        QCOMPARE(FindLanguageFile(s), a + "/dorvane.INI");
        // Names in any letter case, given as they are on disk.
        touch(a + "/DORVANE.EN.ini");
        QCOMPARE(FindLanguageFile(s), a + "/DORVANE.EN.ini");
        // A folder of that name is no file.
        QDir().mkpath(a + "/dorvane.en_US.INI");
        QCOMPARE(FindLanguageFile(s), a + "/DORVANE.EN.ini");
    }

    // A FIFO found first is read as an unreadable file: every default, and
    // no wait for a writer that never comes.
    void specialFileYieldsDefaults()
    {
        QDir().mkpath(m_tmp);
        const QString fifo = m_tmp + "/dorvane.INI";
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const TLanguageSearch s{fifo, {}, {}, {}};
        QCOMPARE(FindLanguageFile(s), fifo);
        const TIniFile ini(fifo);
        QCOMPARE(ini.ReadString("Language", "\"Memory\"", "DEFAULT"), QString("DEFAULT"));
    }

    void shippedFilesHaveTheSameKeys()
    {
        const QStringList fr = keys(shipped("dorvane.INI")), en = keys(shipped("dorvane.en.INI"));
        QVERIFY(fr.size() > 100);
        QCOMPARE(en, fr);
        QCOMPARE(QSet<QString>(fr.begin(), fr.end()).size(), fr.size());   // no key twice
        QVERIFY(fr.contains("\"Settings\""));
    }

    // Every platform text has its key in the shipped files: the English one
    // changes each French default.
    void shippedFilesCarryPlatformTexts()
    {
        const TIniFile en(shipped("dorvane.en.INI"));
        const platform::CopyTexts defaults, copy = ReadCopyTexts(en);
        QString platform::CopyTexts::* const copyFields[] = {
            &platform::CopyTexts::title, &platform::CopyTexts::copying, &platform::CopyTexts::copyingName,
            &platform::CopyTexts::stop, &platform::CopyTexts::replaceQuestion, &platform::CopyTexts::replace,
            &platform::CopyTexts::replaceAll, &platform::CopyTexts::skip, &platform::CopyTexts::cancel,
            &platform::CopyTexts::destinationMissing, &platform::CopyTexts::cannotRead,
            &platform::CopyTexts::cannotCopy, &platform::CopyTexts::specialFile, &platform::CopyTexts::intoItself,
            &platform::CopyTexts::folderOverFile, &platform::CopyTexts::fileOverFolder,
            &platform::CopyTexts::cannotCreateFolder, &platform::CopyTexts::cannotReadFolder,
            &platform::CopyTexts::cannotReadLink, &platform::CopyTexts::cannotCopyLink,
            &platform::CopyTexts::noSpace, &platform::CopyTexts::readOnly, &platform::CopyTexts::denied,
            &platform::CopyTexts::gone, &platform::CopyTexts::ioError, &platform::CopyTexts::nameTooLong,
            &platform::CopyTexts::notAccepted, &platform::CopyTexts::tooLarge, &platform::CopyTexts::otherError};
        for (auto field : copyFields)
            QVERIFY2(copy.*field != defaults.*field, qPrintable(defaults.*field));
        const platform::StoreTexts storeDefaults, store = ReadStoreTexts(en);
        for (auto field : {&platform::StoreTexts::unreadable, &platform::StoreTexts::atLine,
                           &platform::StoreTexts::keptAs, &platform::StoreTexts::defaultsUsed})
            QVERIFY2(store.*field != storeDefaults.*field, qPrintable(storeDefaults.*field));
        // The shipped French file says what the built-in defaults say.
        const TIniFile fr(shipped("dorvane.INI"));
        QCOMPARE(ReadCopyTexts(fr).replaceQuestion, QString(defaults.replaceQuestion).replace(u'\n', u' '));
        QCOMPARE(ReadStoreTexts(fr).keptAs, storeDefaults.keptAs);
    }
};

QTEST_GUILESS_MAIN(TestLanguage)
#include "test_language.moc"
