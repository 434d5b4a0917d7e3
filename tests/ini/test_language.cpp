// SPDX-License-Identifier: GPL-3.0-or-later
// Which language file is read, and the language files the build ships. The
// order the Linux port's folders and languages give is in tests/linux/ini.
#include "platform/Desktop.h"
#include "settings/IniFile.h"
#include "settings/LanguageLookup.h"
#include "tests/support/LanguageFolder.h"
#include "settings/PlatformTexts.h"
#include "settings/StoreMessages.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <cerrno>
#include <sys/stat.h>

using testlang::shipped;
using testlang::touch;

namespace {

// The key phrases of a language file, in file order.
QStringList keys(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    // The key is captured with its quotes. [^=]* stops at the equals sign, so from "Memory"="RAM"
    // only "Memory" is taken and quotes in the text never join in.
    static const QRegularExpression key(QStringLiteral("^\\s*(\"[^=]*\")\\s*="));
    for (const QString& line : TIniFile::Decode(f.readAll()).split(u'\n'))
        if (const auto m = key.match(line); m.hasMatch())
            out << m.captured(1);
    return out;
}

} // namespace

class TestLanguage : public QObject {
    Q_OBJECT

    testlang::Folders m_files;
    // References into m_files, which must stay declared above them: members are initialised in
    // declaration order. They show whatever init() puts there later.
    const QString& m_tmp = m_files.tmp;
    const QString& m_beside = m_files.beside;

private slots:
    void initTestCase()
    {
        QVERIFY2(m_files.init(), "the build's language files are missing");
    }

    // Runs after each test function and each data row. folderSearch begins by expecting no file,
    // and mkfifo fails on a name that exists, so what a test leaves in the folders has to go.
    void cleanup()
    {
        m_files.clean();
    }

    void candidatesInOrder_data()
    {
        QTest::addColumn<QStringList>("languages");
        QTest::addColumn<QStringList>("expected");
        const QStringList head = {"/bin/dorvane.INI", "/cfg/dorvane.INI"};
        QTest::newRow("no language") << QStringList{}
                                     << head + QStringList{"/a/dorvane.INI", "/b/dorvane.INI"};
        // Within a folder the languages keep their order and here the generic name follows them;
        // folder /b starts only once /a has given all its names.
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
        // None of these paths has to exist: the candidates are names put together from the search,
        // and FindLanguageFile is what looks at the disk.
        const TLanguageSearch s{"/bin/dorvane.INI", "/cfg/dorvane.INI", {"/a", "/b"}, languages};
        QCOMPARE(LanguageFileCandidates(s), expected);
    }

    void folderSearch()
    {
        const QString a = m_tmp + "/a", b = m_tmp + "/b";
        // One search serves the whole test. The files change between the calls, so each
        // FindLanguageFile has to look at the disk afresh.
        const TLanguageSearch s{m_tmp + "/none.INI", m_tmp + "/cfg/dorvane.INI", {a, b}, {"en_US", "en"}};
        QCOMPARE(FindLanguageFile(s), QString());

        // Later folders count only when the earlier ones have nothing.
        touch(b + "/dorvane.en.INI");
        QCOMPARE(FindLanguageFile(s), b + "/dorvane.en.INI");
        touch(a + "/dorvane.INI");
        // The folder outranks the language: the generic file in a wins over the English one in b,
        // though English was asked for.
        QCOMPARE(FindLanguageFile(s), a + "/dorvane.INI");
        // Names in any letter case, given as they are on disk.
        touch(a + "/DORVANE.EN.ini");
        // Inside this folder the English file outranks the generic one. The candidate is
        // a/dorvane.en.INI, yet the result has the spelling found on disk, which a case-sensitive
        // file system needs to open it.
        QCOMPARE(FindLanguageFile(s), a + "/DORVANE.EN.ini");
        // A folder of that name is no file.
        QDir().mkpath(a + "/dorvane.en_US.INI");
        // en_US is the first name tried in a; the folder is passed over and the search goes on to
        // en.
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
        // Unlike a folder, a FIFO is returned as the file found; the reader, not the search, has
        // to deal with it.
        QCOMPARE(FindLanguageFile(s), fifo);
        // A blocking open of a FIFO for reading waits for a writer, so a constructor that did this
        // would hang the test rather than fail it.
        const TIniFile ini(fifo);
        QCOMPARE(ini.ReadString("Language", "\"Memory\"", "DEFAULT"), QString("DEFAULT"));
    }

    void shippedFilesHaveTheSameKeys()
    {
        const QStringList fr = keys(shipped("dorvane.INI")), en = keys(shipped("dorvane.en.INI"));
        // Two unreadable files would both give empty lists and compare equal below; a minimum size
        // rules that out.
        QVERIFY(fr.size() > 100);
        // Lists, not sets: the order of the keys has to match too, and the uniqueness checked next
        // for fr then holds for en.
        QCOMPARE(en, fr);
        QCOMPARE(QSet<QString>(fr.begin(), fr.end()).size(), fr.size());   // no key twice
        QVERIFY(fr.contains("\"Settings\""));
    }

    // Every platform text has its key in the shipped files: the English one
    // changes each French default.
    void shippedFilesCarryPlatformTexts()
    {
        const TIniFile en(shipped("dorvane.en.INI"));
        const settings::CopyTexts defaults, copy = ReadCopyTexts(en);
        // Pointers to members let one loop compare the same field in both structs. The list is
        // written by hand: a field added to CopyTexts is checked only once it is entered here.
        QString settings::CopyTexts::* const copyFields[] = {
            &settings::CopyTexts::title, &settings::CopyTexts::copying, &settings::CopyTexts::copyingName,
            &settings::CopyTexts::stop, &settings::CopyTexts::replaceQuestion, &settings::CopyTexts::replace,
            &settings::CopyTexts::replaceAll, &settings::CopyTexts::skip, &settings::CopyTexts::cancel,
            &settings::CopyTexts::destinationMissing, &settings::CopyTexts::cannotRead,
            &settings::CopyTexts::cannotCopy, &settings::CopyTexts::specialFile,
            &settings::CopyTexts::specialFilesSkipped, &settings::CopyTexts::andMore, &settings::CopyTexts::intoItself,
            &settings::CopyTexts::folderOverFile, &settings::CopyTexts::fileOverFolder,
            &settings::CopyTexts::cannotCreateFolder, &settings::CopyTexts::cannotReadFolder,
            &settings::CopyTexts::cannotReadLink, &settings::CopyTexts::cannotCopyLink,
            &settings::CopyTexts::noSpace, &settings::CopyTexts::readOnly, &settings::CopyTexts::denied,
            &settings::CopyTexts::gone, &settings::CopyTexts::ioError, &settings::CopyTexts::nameTooLong,
            &settings::CopyTexts::notAccepted, &settings::CopyTexts::tooLarge, &settings::CopyTexts::otherError};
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
        // A text in the file is a single line, so a line break in the built-in question is a blank
        // there. The copy is needed because replace() changes its string in place and defaults is
        // const.
        QCOMPARE(ReadCopyTexts(fr).replaceQuestion, QString(defaults.replaceQuestion).replace(u'\n', u' '));
        const StoreTexts shippedFr = settings::ReadStoreTexts(fr);
        // Here equality is wanted, the reverse of the English check, so a changed built-in store
        // text needs the same change in dorvane.INI.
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
        // The problem passed in also has a line number and a kept copy, yet this message names
        // neither: they belong to the damaged file.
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
        // All rows get EIO. Unreadable and NotWritten word it as an input/output error, while the
        // Damaged rows still expect a syntax error.
        p.error = EIO;
        p.keptAs = QStringLiteral("/h/registry.reg.bad-1");
        const settings::StoreTexts before = settings::storeTexts();
        settings::SetStoreTexts(settings::ReadStoreTexts(TIniFile(shipped("dorvane.en.INI"))));
        const QString text = settings::DescribeStoreProblem(p, settings::StoreStage(stage));
        // The texts are shared state, put back before the comparison: QCOMPARE returns from the
        // function on failure, and the English texts would then stay set for the next row.
        settings::SetStoreTexts(before);
        QCOMPARE(text, expected);
    }

    void copyMessagesComeWhole_data()
    {
        using P = platform::CopyProblem;
        QTest::addColumn<int>("what");
        QTest::addColumn<int>("error");
        QTest::addColumn<qsizetype>("more");
        QTest::addColumn<QString>("expected");
        QTest::newRow("quota is no space") << int(P::CannotCopy) << EDQUOT << qsizetype(0)
            << QStringLiteral("Cannot copy \u201cdata\u201d: there is not enough free space on the destination.");
        QTest::newRow("read-only") << int(P::CannotCopy) << EROFS << qsizetype(0)
            << QStringLiteral("Cannot copy \u201cdata\u201d: the destination is read-only.");
        // EXDEV has no wording of its own here, so the number is shown; on Linux it is 18, giving
        // "error 18."
        QTest::newRow("other error by number") << int(P::CannotCopy) << EXDEV << qsizetype(0)
            << QStringLiteral("Cannot copy \u201cdata\u201d: error %1.").arg(EXDEV);
        QTest::newRow("no reason") << int(P::DestinationMissing) << 0 << qsizetype(0)
            << QStringLiteral("The destination folder \u201cdata\u201d is not available.");
        // more counts the files beyond those listed: two names and 3 more stand for five files. At
        // 0, as in the next row, the last line and its line break are left out.
        QTest::newRow("special files and more") << int(P::SpecialFilesSkipped) << 0 << qsizetype(3)
            << QStringLiteral("These special files were not copied:\nfifo\nsocket\n\u2026 and 3 more.");
        QTest::newRow("special files, all listed") << int(P::SpecialFilesSkipped) << 0 << qsizetype(0)
            << QStringLiteral("These special files were not copied:\nfifo\nsocket");
    }

    void copyMessagesComeWhole()
    {
        // The engine's facts worded from the language file, as the copy
        // dialogs get them.
        QFETCH(int, what);
        QFETCH(int, error);
        QFETCH(qsizetype, more);
        QFETCH(QString, expected);
        platform::CopyProblem p;
        p.what = platform::CopyProblem::What(what);
        p.error = error;
        // SpecialFilesSkipped lists the names in files; the other kinds used here put the single
        // name in file between the quotes.
        if (p.what == platform::CopyProblem::SpecialFilesSkipped)
            p.files = QStringList{QStringLiteral("fifo"), QStringLiteral("socket")};
        else
            p.file = QStringLiteral("data");
        p.more = more;
        // The ini and the texts read from it are temporaries gone after this statement, so
        // describe must carry what it needs with it.
        const platform::CopyTexts texts =
            settings::PlatformCopyTexts(ReadCopyTexts(TIniFile(shipped("dorvane.en.INI"))));
        QVERIFY(texts.describe);
        QCOMPARE(texts.describe(p), expected);
    }
};

QTEST_GUILESS_MAIN(TestLanguage)
#include "test_language.moc"
