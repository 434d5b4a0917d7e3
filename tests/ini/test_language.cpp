// SPDX-License-Identifier: GPL-3.0-or-later
// Which language file is read, and the language files the build ships. The
// order the Linux port's folders and languages give is in tests/linux/ini.
#include "platform/Desktop.h"
#include "settings/IniFile.h"
#include "settings/LanguageLookup.h"
#include "settings/PlatformTexts.h"
#include "settings/StoreMessages.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <cerrno>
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
            &platform::CopyTexts::cannotCopy, &platform::CopyTexts::specialFile,
            &platform::CopyTexts::specialFilesSkipped, &platform::CopyTexts::andMore, &platform::CopyTexts::intoItself,
            &platform::CopyTexts::folderOverFile, &platform::CopyTexts::fileOverFolder,
            &platform::CopyTexts::cannotCreateFolder, &platform::CopyTexts::cannotReadFolder,
            &platform::CopyTexts::cannotReadLink, &platform::CopyTexts::cannotCopyLink,
            &platform::CopyTexts::noSpace, &platform::CopyTexts::readOnly, &platform::CopyTexts::denied,
            &platform::CopyTexts::gone, &platform::CopyTexts::ioError, &platform::CopyTexts::nameTooLong,
            &platform::CopyTexts::notAccepted, &platform::CopyTexts::tooLarge, &platform::CopyTexts::otherError};
        for (auto field : copyFields)
            QVERIFY2(copy.*field != defaults.*field, qPrintable(defaults.*field));
        using settings::StoreTexts;
        const StoreTexts storeDefaults, store = settings::ReadStoreTexts(en);
        QString StoreTexts::* const storeFields[] = {
            &StoreTexts::unreadable, &StoreTexts::atLine, &StoreTexts::keptAs, &StoreTexts::defaultsUsed,
            &StoreTexts::keptAsSaved, &StoreTexts::savedInPlace, &StoreTexts::cannotRead, &StoreTexts::leftAsIs,
            &StoreTexts::cannotWrite, &StoreTexts::notSaved, &StoreTexts::stoppedAtStart, &StoreTexts::stoppedUnanswered,
            &StoreTexts::notAStore,
            &StoreTexts::notAFile, &StoreTexts::notText, &StoreTexts::tooLarge, &StoreTexts::badLine,
            &StoreTexts::diskFull, &StoreTexts::readOnly, &StoreTexts::denied, &StoreTexts::tooManyFiles,
            &StoreTexts::noMemory, &StoreTexts::ioError, &StoreTexts::otherError};
        for (auto field : storeFields)
            QVERIFY2(store.*field != storeDefaults.*field, qPrintable(storeDefaults.*field));
        // The shipped French file says what the built-in defaults say.
        const TIniFile fr(shipped("dorvane.INI"));
        QCOMPARE(ReadCopyTexts(fr).replaceQuestion, QString(defaults.replaceQuestion).replace(u'\n', u' '));
        const StoreTexts shippedFr = settings::ReadStoreTexts(fr);
        for (auto field : storeFields)
            QCOMPARE(shippedFr.*field, storeDefaults.*field);
    }

    void settingsFileMessagesComeWhole_data()
    {
        using P = platform::StoreProblem;
        QTest::addColumn<int>("what");
        QTest::addColumn<int>("stage");
        QTest::addColumn<QString>("expected");
        const QString f = QStringLiteral("/h/registry.reg"), k = QStringLiteral("/h/registry.reg.bad-1");
        QTest::newRow("damaged at load") << int(P::Damaged) << int(settings::StoreStage::Load)
            << "The settings file " + f + ", line 3 cannot be read (syntax error). It was kept as " + k
                   + "; the default settings are used.";
        QTest::newRow("damaged at save") << int(P::Damaged) << int(settings::StoreStage::Save)
            << "The settings file " + f + ", line 3 cannot be read (syntax error). It was kept as " + k
                   + "; the current settings are saved in its place.";
        QTest::newRow("not read at load") << int(P::Unreadable) << int(settings::StoreStage::Load)
            << "The settings file " + f + " cannot be read: input/output error. It is left as it is; "
                   "the default settings are used without replacing it.";
        QTest::newRow("not written") << int(P::NotWritten) << int(settings::StoreStage::Save)
            << "The settings file " + f + " cannot be saved: input/output error. The settings are not saved; "
                   "the file is left as it is.";
    }

    void settingsFileMessagesComeWhole()
    {
        // Every part of the text, the reason too, from the language file.
        QFETCH(int, what);
        QFETCH(int, stage);
        QFETCH(QString, expected);
        platform::StoreProblem p;
        p.what = platform::StoreProblem::What(what);
        p.file = QStringLiteral("/h/registry.reg");
        p.line = 3;
        p.error = EIO;
        p.keptAs = QStringLiteral("/h/registry.reg.bad-1");
        const settings::StoreTexts before = settings::storeTexts();
        settings::SetStoreTexts(settings::ReadStoreTexts(TIniFile(shipped("dorvane.en.INI"))));
        const QString text = settings::DescribeStoreProblem(p, settings::StoreStage(stage));
        settings::SetStoreTexts(before);
        QCOMPARE(text, expected);
    }
};

QTEST_GUILESS_MAIN(TestLanguage)
#include "test_language.moc"
