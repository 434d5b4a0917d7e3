// SPDX-License-Identifier: GPL-3.0-or-later
// The settings store over its file, and the Run key over autostart entries.
#include "tests/support/IsolatedHome.h"
#include "tests/support/StoreReports.h"
#include "tests/support/NoFreeDescriptors.h"
#include "platform/Desktop.h"
#include "platform/Registry.h"
#include "platform/UserTexts.h"
#include "platform/posix/RegistryFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>


using platform::ERegistryException;
using platform::TRegistry;
namespace regfile = platform::regfile;

namespace {

// Checks the settings store and the autostart entries by working on real files below the folder
// named by XDG_CONFIG_HOME. A typical test puts raw bytes on disk or writes through a TRegistry,
// lets CloseKey or the destructor save, and then compares the file's bytes, its parsed Document or
// what a second TRegistry reads. Damage and failures arrive either as an ERegistryException or in
// the list behind reports(). The config folder, that list and the rename hook are shared by the
// tests, so init() resets them before each one.
const QString kKey = QStringLiteral("\\Software\\Velmora_Danet\\Kiblor");
// Values under this key do not go to registry.reg: a write becomes a desktop entry in the
// autostart folder. Opening it succeeds without the create flag even when no entry exists, unlike
// kKey, which must already be in the file.
const QString kRun = QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");

// Read from the environment at each call. The variable must name a disposable folder before the
// first test runs, because init() removes that folder with all its content.
QString configHome() { return qEnvironmentVariable("XDG_CONFIG_HOME"); }
QString storeFolder() { return configHome() + QStringLiteral("/dorvane"); }
QString storePath() { return storeFolder() + QStringLiteral("/registry.reg"); }

// The store's path made the head of a chain of links, each relative to the
// one before it or absolute; the last one's path, empty on a failure.
QString linkStore(const QStringList& links)
{
    // QFile::link does not create folders, so the folder that holds the first link has to exist
    // before the loop.
    QDir().mkpath(storeFolder());
    QString from = storePath();
    for (const QString& to : links) {
        // A relative link counts from the folder of the link that holds it. With
        // "../../dotfiles/registry.reg" in <config>/dorvane, cleanPath gives a dotfiles folder
        // beside <config>, not inside it. init() does not clear that place, so a case that needs
        // an absent target must use a folder name of its own.
        const QString target =
            QDir::cleanPath(QDir::isAbsolutePath(to) ? to : QFileInfo(from).absolutePath() + u'/' + to);
        // Makes the target's folder but not the target, so the last path may name a file that does
        // not exist yet. The caller decides whether to write it.
        QDir().mkpath(QFileInfo(target).absolutePath());
        // The link gets the text of "to" as given, not the resolved path, so a relative link stays
        // relative on disk. The call fails when something already stands at "from".
        if (!QFile::link(to, from))
            return {};
        from = target;
    }
    return from;
}

// A file that cannot be opened reads as empty, the same as an empty file. Tests that mean "absent"
// therefore ask QFile::exists instead.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole content and creates missing parent folders. The data is flushed when f is
// destroyed at the return, so the caller can read it at once. A failed QVERIFY marks the test as
// failed but leaves just this helper; the caller runs on.
void writeRaw(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// Sets the modification time back one hour, enough for the clean-up of temporaries to count the
// file as old. setFileTime needs an open file, and ReadWrite opens it without cutting its content.
void makeOld(const QString& path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
}

// The damaged copies that loads kept, oldest first.
QStringList damagedCopies()
{
    // Both ends of the name have to match: the "registry.reg.bad-" prefix and the closing
    // kDamagedMark. A user's "registry.reg.bad-20000101-000000" lacks the mark and is left out,
    // which everyDamagedCopyIsKept relies on when it counts.
    QStringList names = QDir(storeFolder()).entryList({QStringLiteral("registry.reg.bad-*") + regfile::kDamagedMark},
                                                      QDir::Files | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

// stat follows links, so for a linked store this is the mode of the file at the end. The mask
// keeps the permission bits with setuid, setgid and sticky; the failure value has higher bits set
// and so cannot equal a masked mode.
mode_t modeOf(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

// Loads the store, creates the key if needed and saves when reg is destroyed at the return. The
// file then holds "Left"=dword:00000001. Because it loads first, a damaged store is noticed,
// copied aside and replaced within this one call.
void saveOneValue()
{
    TRegistry reg;
    QVERIFY(reg.OpenKey(kKey, true));
    reg.WriteInteger("Left", 1);
}

// The message of the exception thrown by fn, empty when none.
template <typename Fn>
QString thrown(Fn fn)
{
    // Another exception type passes through and fails the test. Since no exception gives an empty
    // string, comparing the result with an expected message also proves that something was thrown.
    try {
        fn();
    } catch (const ERegistryException& e) {
        return e.message();
    }
    return {};
}

// Order counts: keys and values are compared pairwise by position, not looked up by name. The
// sizes are compared before the loops, which keeps the indexes valid for both documents. Names and
// paths are compared exactly, so a change of letter case makes the documents differ.
bool sameDoc(const regfile::Document& a, const regfile::Document& b)
{
    if (a.comments != b.comments || a.keys.size() != b.keys.size())
        return false;
    for (qsizetype i = 0; i < a.keys.size(); ++i) {
        const regfile::Key& x = a.keys[i];
        const regfile::Key& y = b.keys[i];
        if (x.path != y.path || x.values.size() != y.values.size())
            return false;
        for (qsizetype j = 0; j < x.values.size(); ++j) {
            const regfile::Value& v = x.values[j];
            const regfile::Value& w = y.values[j];
            if (v.name != w.name || v.type != w.type || v.dword != w.dword || v.text != w.text
                || v.regType != w.regType || v.bytes != w.bytes)
                return false;
        }
    }
    return true;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name without that ending. init() runs again before each row, so rows do not see
// each other's config folder.
class TestStore : public QObject {
    Q_OBJECT

    StoreReports m_store;
    // Refers into m_store, so m_store has to stay declared above it: members are initialised in
    // the order of their declaration.
    QStringList& m_boxes = m_store.boxes;

    // The list grows during a test and is not emptied by being looked at: damagedStoreBehindALink
    // counts i + 1 reports after round i. Tests that need the newest one use last().
    QList<platform::StoreProblem>& reports() { return m_store.problems(); }

private slots:
    void init()
    {
        QDir(configHome()).removeRecursively();
        QDir().mkpath(configHome());
        m_store.reset();
        // A QVERIFY that fails returns from the test at once, possibly before the test has removed
        // its own hook. Clearing it here keeps that hook from blocking the saves of the tests that
        // follow.
        regfile::SetBeforeRenameHookForTest(nullptr);
    }

    void roundTripThroughFile()
    {
        {
            TRegistry reg;
            QVERIFY(reg.OpenKey(kKey, true));
            reg.WriteInteger("Left", 900);
            reg.WriteInteger("Top", -11);
            reg.WriteBool("Auto launch", true);
            reg.WriteString("Name", QStringLiteral("C:\\dir \"quoted\" é\nline"));
            reg.CloseKey();
        }
        const QByteArray text = readAll(storePath());
        QVERIFY(text.startsWith("REGEDIT4\n"));
        QVERIFY(text.contains("\n[HKEY_CURRENT_USER\\Software\\Velmora_Danet\\Kiblor]\n"));
        // 900 is 0x384, padded to eight digits. The negative number below is stored as its 32-bit
        // two's complement: 0x100000000 - 11 = 0xfffffff5.
        QVERIFY(text.contains("\n\"Left\"=dword:00000384\n"));
        QVERIFY(text.contains("\n\"Top\"=dword:fffffff5\n"));
        // In the file a backslash and a quote each get a backslash before them, the line break
        // becomes the two characters \n so that the value stays on one line, and the accented
        // letter is written as its two UTF-8 bytes, C3 A9.
        QVERIFY(text.contains("\"Name\"=\"C:\\\\dir \\\"quoted\\\" \xC3\xA9\\nline\"\n"));

        TRegistry reg;
        QVERIFY(reg.OpenKey(kKey, false));
        QCOMPARE(reg.ReadInteger("Left"), 900);
        QCOMPARE(reg.ReadInteger("Top"), -11);
        QCOMPARE(reg.ReadBool("Auto launch"), true);
        QCOMPARE(reg.ReadString("Name"), QStringLiteral("C:\\dir \"quoted\" é\nline"));
        QVERIFY(reports().isEmpty());

        const QFileInfo folder(storeFolder());
        // The expected value is an empty set: the group may not list the folder, and others may
        // neither list nor enter it.
        QCOMPARE(folder.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), QFile::Permissions());
    }

    void otherKeysSurviveASave()
    {
        writeRaw(storePath(), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Other]\n\"Keep\"=\"me\"\n");
        {
            TRegistry reg;
            QVERIFY(reg.OpenKey(kKey, true));
            reg.WriteInteger("Left", 1);
        } // the destructor saves
        regfile::Document doc;
        // Parse returns something that tests true on an error, so the negation means success. The
        // Document's paths leave out both the HKEY_CURRENT_USER root and the leading backslash
        // that kKey carries.
        QVERIFY(!regfile::Parse(readAll(storePath()), doc));
        QCOMPARE(doc.keys.size(), 2);
        QCOMPARE(doc.find("Software\\Other")->find("Keep")->text, QStringLiteral("me"));
        QCOMPARE(doc.find("Software\\Velmora_Danet\\Kiblor")->find("Left")->dword, 1u);
    }

    // A failed OpenKey leaves the object usable: ValueExists answers false, ReadInteger throws its
    // usual message for a missing value, and CloseKey passes without an exception. Looking for a
    // key must not create the file either.
    void missingKeyWithoutCreate()
    {
        TRegistry reg;
        QVERIFY(!reg.OpenKey(kKey, false));
        QVERIFY(!reg.ValueExists("Left"));
        QCOMPARE(thrown([&] { reg.ReadInteger("Left"); }), QStringLiteral("Failed to get data for 'Left'"));
        reg.CloseKey();
        QVERIFY(!QFile::exists(storePath()));
    }

    void namesAreCaseInsensitive()
    {
        {
            TRegistry reg;
            QVERIFY(reg.OpenKey(kKey, true));
            reg.WriteInteger("Left", 5);
        }
        {
            TRegistry reg;
            // Letter case and the closing backslash make no difference to which key is found, so
            // this opens the key created above as kKey and not a second one.
            QVERIFY(reg.OpenKey("\\SOFTWARE\\velmora_danet\\KIBLOR\\", false));
            QVERIFY(reg.ValueExists("LEFT"));
            QCOMPARE(reg.ReadInteger("left"), 5);
            // This changes the existing "Left" rather than adding a second value, so the one
            // DeleteValue below removes it and the next one finds nothing. The final write of 7
            // then creates a new value, and the single "dword:" in the file proves that no twin
            // was left.
            reg.WriteInteger("LEFT", 6);
            QVERIFY(reg.DeleteValue("lEfT") == true);
            QVERIFY(!reg.DeleteValue("Left"));
            reg.WriteInteger("LEFT", 7);
        }
        const QByteArray text = readAll(storePath());
        // The key keeps the spelling it was created with; the value was
        // deleted and created again under its new spelling.
        QVERIFY(text.contains("[HKEY_CURRENT_USER\\Software\\Velmora_Danet\\Kiblor]"));
        QVERIFY(text.contains("\"LEFT\"=dword:00000007"));
        QCOMPARE(text.count("dword:"), 1);

        TRegistry reg;
        QVERIFY(reg.OpenKey(kKey, false));
        // Writing to an existing value under another spelling changes the number but not the
        // stored name, which stays "LEFT".
        reg.WriteInteger("left", 8);
        reg.CloseKey();
        QVERIFY(readAll(storePath()).contains("\"LEFT\"=dword:00000008"));
    }

    void integerValuesAsStored()
    {
        // 8-bit fields keep the low byte of the stored value; booleans are
        // any non-zero value.
        writeRaw(storePath(),
                 "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Velmora_Danet\\Kiblor]\n"
                 "\"Hidding zone\"=dword:00000101\n\"Threshold 0\"=dword:0000012C\n"
                 "\"Allways visible\"=dword:00000002\n\"Explorer\"=dword:00000000\n"
                 "\"Left\"=dword:ffffffff\n\"Short\"=dword:7\n");
        TRegistry reg;
        QVERIFY(reg.OpenKey(kKey, false));
        // ReadInteger returns the full 32 bits; the cast here does the cutting. 0x101 is 257 and
        // keeps 1, and 0x12C is 300, which leaves 300 - 256 = 44. The file's upper-case digits and
        // the one-digit dword:7 are read as well.
        QCOMPARE(quint8(reg.ReadInteger("Hidding zone")), quint8(1));
        QCOMPARE(quint8(reg.ReadInteger("Threshold 0")), quint8(44));
        QCOMPARE(reg.ReadBool("Allways visible"), true);
        QCOMPARE(reg.ReadBool("Explorer"), false);
        QCOMPARE(reg.ReadInteger("Left"), -1);
        QCOMPARE(reg.ReadInteger("Short"), 7);
    }

    // Which message comes depends on the size of the stored text in UTF-8 bytes with one
    // terminator. Up to four bytes is a wrong type: "894" takes 3 + 1 = 4. More than four is a
    // failure to get the data: "1894" takes 4 + 1 = 5, and two accented letters take 2 * 2 + 1 = 5
    // although they are two characters.
    void wrongTypeMessages_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty string") << QByteArray("\"\"") << "Invalid data type for 'Left'";
        QTest::newRow("3 bytes + terminator") << QByteArray("\"894\"") << "Invalid data type for 'Left'";
        QTest::newRow("4 bytes + terminator") << QByteArray("\"1894\"") << "Failed to get data for 'Left'";
        QTest::newRow("2 characters, 4 bytes") << QByteArray("\"\xC3\xA9\xC3\xA9\"") << "Failed to get data for 'Left'";
    }

    void wrongTypeMessages()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, message);
        writeRaw(storePath(), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Velmora_Danet\\Kiblor]\n\"Left\"="
                                  + stored + "\n\"Top\"=dword:00000001\n");
        TRegistry reg;
        QVERIFY(reg.OpenKey(kKey, false));
        QCOMPARE(thrown([&] { reg.ReadInteger("Left"); }), message);
        QCOMPARE(thrown([&] { reg.ReadBool("Left"); }), message);
        QCOMPARE(thrown([&] { reg.ReadString("Top"); }), QStringLiteral("Invalid data type for 'Top'"));
        QCOMPARE(thrown([&] { reg.ReadInteger("Gone"); }), QStringLiteral("Failed to get data for 'Gone'"));
        // A missing value is treated differently by type: ReadInteger throws, as checked above,
        // while ReadString returns an empty string.
        QCOMPARE(reg.ReadString("Gone"), QString());
    }

    void interruptedSaveKeepsOldFile()
    {
        {
            TRegistry reg;
            QVERIFY(reg.OpenKey(kKey, true));
            reg.WriteInteger("Left", 1);
        }
        const QByteArray before = readAll(storePath());
        QString tempSeen;
        // Returning false stops the save just before the finished temporary would be renamed over
        // the store, which stands in for a save that dies at that moment. The path is noted so
        // that the temporary's folder can be checked afterwards.
        regfile::SetBeforeRenameHookForTest([&](const QString& temp) {
            tempSeen = temp;
            return false;
        });
        TRegistry reg;
        QVERIFY(reg.OpenKey(kKey, false));
        reg.WriteInteger("Left", 2);
        reg.WriteInteger("Top", 3);
        // The store is written when the key closes, not at each WriteInteger, so the failure
        // appears here. The message names the value written last, "Top", though "Left" is lost
        // with it.
        QCOMPARE(thrown([&] { reg.CloseKey(); }), QStringLiteral("Failed to set data for 'Top'"));
        regfile::SetBeforeRenameHookForTest(nullptr);

        // The temporary must lie in the store's own folder: a rename replaces a file in one step
        // only within one file system. The listing below shows that the failed save also removed
        // it.
        QCOMPARE(QFileInfo(tempSeen).absolutePath(), storeFolder());
        QCOMPARE(readAll(storePath()), before);
        QCOMPARE(QDir(storeFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{"registry.reg"});
    }

    void failedCloseInDestructorIsReportedNotShown()
    {
        // A key left open while an exception unwinds closes itself; its
        // failed write is kept for whoever shows the store's problems.
        regfile::SetBeforeRenameHookForTest([](const QString&) { return false; });
        {
            TRegistry reg;
            QVERIFY(reg.OpenKey(kKey, true));
            reg.WriteInteger("Left", 2);
        }
        regfile::SetBeforeRenameHookForTest(nullptr);
        QVERIFY(m_boxes.isEmpty());
        QCOMPARE(reports().size(), 1);
        QCOMPARE(reports()[0].what, platform::StoreProblem::NotWritten);
        QCOMPARE(reports()[0].value, QStringLiteral("Left"));
        QCOMPARE(reports()[0].file, storePath());
        QVERIFY(reports()[0].error != 0);
        // reports() has already collected the problem, so nothing remains to be taken: a problem
        // is handed out once.
        QVERIFY(platform::TakeStoreProblems().isEmpty());
    }

    void killedSavesLeaveNoTemporariesForLong_data()
    {
        // Beside the store and beside the autostart entry: what a save
        // killed before its rename leaves, and the user's own files.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("old");
        QTest::addColumn<bool>("removed");
        // A file is removed when its name has the full shape, a leading dot, the target's name,
        // ".dorvane-tmp-" and six letters or digits, and it is also old. "Zz99yY" has the shape
        // but is fresh and may belong to a running save; "1234567" has seven characters and so
        // stays whatever its age.
        QTest::newRow("old temporary") << "dorvane/.registry.reg.dorvane-tmp-Ab12Cd" << true << true;
        QTest::newRow("fresh temporary, a save in progress") << "dorvane/.registry.reg.dorvane-tmp-Zz99yY" << false << false;
        QTest::newRow("old entry temporary") << "autostart/.dorvane.desktop.dorvane-tmp-q1w2e3" << true << true;
        QTest::newRow("user: backup") << "dorvane/registry.reg.backup" << true << false;
        QTest::newRow("user: six letters or digits") << "dorvane/registry.reg.2024v1" << true << false;
        QTest::newRow("user: like an old temporary") << "dorvane/registry.reg.Ab12Cd" << true << false;
        QTest::newRow("user: damaged copy of old") << "dorvane/registry.reg.bad" << true << false;
        QTest::newRow("user: marker, other length") << "dorvane/.registry.reg.dorvane-tmp-1234567" << true << false;
        QTest::newRow("user: entry backup") << "autostart/dorvane.desktop.backup" << true << false;
        QTest::newRow("user: entry, six letters") << "autostart/dorvane.desktop.abcdef" << true << false;
    }

    void killedSavesLeaveNoTemporariesForLong()
    {
        QFETCH(QString, name);
        QFETCH(bool, old);
        QFETCH(bool, removed);
        const QString path = configHome() + u'/' + name;
        writeRaw(path, "REGEDIT4\n[HKEY");
        if (old)
            makeOld(path);
        // Temporaries are cleared in the course of a save, so both kinds are triggered: this call
        // saves the store, and the Run key write below saves the autostart entry. Whichever folder
        // the row names has then been visited.
        saveOneValue();
        {
            TRegistry run;
            QVERIFY(run.OpenKey(kRun, false));
            run.WriteString("Dorvane.exe", "/opt/Dorvane.exe");
        }
        QCOMPARE(QFile::exists(path), !removed);
        QVERIFY(reports().isEmpty());
    }

    void failedSaveNamesTheLastValue()
    {
        // A plain file where the folder should be: nothing can be saved.
        writeRaw(storeFolder(), "in the way");
        // Opening with the create flag succeeds although the folder cannot be made, since the key
        // exists in memory until the save. The path then leads through a plain file, which the
        // system answers with ENOTDIR.
        TRegistry reg;
        QVERIFY(reg.OpenKey(kKey, true));
        reg.WriteInteger("Left", 2);
        reg.WriteBool("Explorer", false);
        // thrown() would give back just the message. The exception itself is caught here because
        // its optional problem has to be checked too, and it must be known to be set before it is
        // read.
        try {
            reg.CloseKey();
            QFAIL("the save went through");
        } catch (const ERegistryException& e) {
            // The message as it always was, and what the user's text needs.
            QCOMPARE(e.message(), QStringLiteral("Failed to set data for 'Explorer'"));
            QVERIFY(e.problem);
            QCOMPARE(e.problem->what, platform::StoreProblem::NotWritten);
            QCOMPARE(e.problem->file, storePath());
            QCOMPARE(e.problem->error, ENOTDIR);
        }
        QCOMPARE(readAll(storeFolder()), QByteArray("in the way"));
    }

    void unparsableFileKeptAsBad_data()
    {
        const QByteArray good = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Velmora_Danet\\Kiblor]\n"
                                "\"Left\"=dword:00000384\n\"Name\"=\"some text\"\n";
        using P = platform::StoreProblem;
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("syntax");
        QTest::newRow("no header") << QByteArray("[HKEY_CURRENT_USER\\Software]\n") << 1 << int(P::NotAStore);
        // The length is given because the data holds a zero byte, at which a plain C string would
        // end: 9 bytes of header line and 4 more make 13. The UTF-16 row below gives its 6 bytes
        // for the same reason.
        QTest::newRow("binary") << QByteArray("REGEDIT4\n\x01\x02\0\xff", 13) << 2 << int(P::NotText);
        QTest::newRow("cut in a string") << good.left(good.size() - 8) << 5 << int(P::BadLine);
        QTest::newRow("cut in a header") << good.left(30) << 3 << int(P::BadLine);
        QTest::newRow("not UTF-8") << QByteArray("REGEDIT4\n[HKEY_CURRENT_USER\\S]\n\"A\"=\"\xE9t\xE9\"\n") << 3 << int(P::NotText);
        QTest::newRow("bad dword") << QByteArray("REGEDIT4\n[HKEY_CURRENT_USER\\S]\n\"A\"=dword:123456789\n") << 3 << int(P::BadLine);
        QTest::newRow("bad hex byte") << QByteArray("REGEDIT4\n[HKEY_CURRENT_USER\\S]\n\"A\"=hex:01,zz\n") << 3 << int(P::BadLine);
        QTest::newRow("unknown type") << QByteArray("REGEDIT4\n[HKEY_CURRENT_USER\\S]\n\"A\"=qword:01\n") << 3 << int(P::BadLine);
        QTest::newRow("hex cut at the end") << QByteArray("REGEDIT4\n[HKEY_CURRENT_USER\\S]\n\"A\"=hex:01,\\\n") << 3 << int(P::BadLine);
        QTest::newRow("value before key") << QByteArray("REGEDIT4\n\"A\"=dword:1\n") << 2 << int(P::BadLine);
        QTest::newRow("other root") << QByteArray("REGEDIT4\n[HKEY_LOCAL_MACHINE\\S]\n") << 2 << int(P::BadLine);
        // One line of 1048576 characters is refused as a bad line, not as a file that is too
        // large.
        QTest::newRow("huge line") << QByteArray("REGEDIT4\n") + QByteArray(1 << 20, 'x') << 2 << int(P::BadLine);
        QTest::newRow("too large") << QByteArray("REGEDIT4\n") + QByteArray(regfile::kMaxFileSize, '\n') << 0 << int(P::TooLarge);
        QTest::newRow("UTF-16 without its mark") << QByteArray("R\0E\0G\0", 6) << 1 << int(P::NotText);
    }

    void unparsableFileKeptAsBad()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, line);
        QFETCH(int, syntax);
        writeRaw(storePath(), data);
        {
            TRegistry reg;
            // The damaged file counts as an empty store, so the key is not found without the
            // create flag and is made new with it. The store is opened twice here, yet the checks
            // below expect one copy and one report.
            QVERIFY(!reg.OpenKey(kKey, false));
            QVERIFY(reg.OpenKey(kKey, true));
            reg.WriteInteger("Left", 4);
        }
        QCOMPARE(damagedCopies().size(), 1);
        QCOMPARE(readAll(storeFolder() + u'/' + damagedCopies().first()), data);
        // Reported once, by the load; the save that follows replaces it.
        QCOMPARE(reports().size(), 1);
        const platform::StoreProblem& p = reports()[0];
        QCOMPARE(p.what, platform::StoreProblem::Damaged);
        QCOMPARE(p.file, storePath());
        QCOMPARE(p.keptAs, storeFolder() + u'/' + damagedCopies().first());
        QCOMPARE(p.line, line);
        // The enum travels as an int because a test data column needs a type known to Qt's
        // meta-type system; int spares the enum that registration.
        QCOMPARE(int(p.syntax), syntax);

        TRegistry reg;   // the store went on from empty
        QVERIFY(reg.OpenKey(kKey, false));
        QCOMPARE(reg.ReadInteger("Left"), 4);
        QCOMPARE(reports().size(), 1);
    }

    void parserSurvivesMutations()
    {
        // Whatever the parser accepts, the writer must turn into text that
        // parses to the same structure.
        const QByteArray seed = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Velmora_Danet\\Kiblor]\n"
                                "\"Left\"=dword:00000384\n\"A \\\"b\\\"\"=\"c:\\\\d\\ne\"\n@=\"x\"\n"
                                "; comment\n[HKEY_CURRENT_USER]\n\"Top\"=-\n";
        regfile::Document doc;
        QVERIFY(!regfile::Parse(seed, doc));
        // The fixed seed makes the 5000 texts the same in each run, so a failure can be repeated.
        // The starting text covers an escaped quote in a name, the unnamed value @, a comment, the
        // bare root key and a deletion line.
        QRandomGenerator rng(12345);
        const char alphabet[] = "\"\\=[]@;:-\n\r\t dwordREGEDIT4HKEY_CURRENT_USER0f\xC3\xA9\0\xff";
        for (int i = 0; i < 5000; ++i) {
            QByteArray m = seed;
            // Makes 1 to 4 edits: bounded(4) gives 0 to 3. A position may equal the size, which
            // lets an insertion append; overwriting has to check for that case, while remove does
            // nothing there.
            for (int k = 1 + int(rng.bounded(4)); k > 0; --k) {
                const int pos = int(rng.bounded(m.size() + 1));
                // sizeof is used because the array has a zero byte in its middle, where strlen
                // would stop. It also counts the closing zero, so that byte can be drawn from two
                // places.
                const char c = alphabet[rng.bounded(int(sizeof alphabet))];
                switch (rng.bounded(3)) {
                case 0: m.insert(pos, c); break;
                case 1: if (pos < m.size()) m[pos] = c; break;
                default: m.remove(pos, int(rng.bounded(8))); break;
                }
            }
            regfile::Document parsed;
            // A refusal is an acceptable result; for such a text the test asks no more than that
            // Parse returns. The write and second parse below apply to accepted texts.
            if (regfile::Parse(m, parsed))
                continue;
            regfile::Document again;
            QVERIFY2(!regfile::Parse(regfile::Write(parsed), again), m.constData());
            QVERIFY2(sameDoc(parsed, again), m.constData());
        }
    }

    void everyDamagedCopyIsKept()
    {
        // Older copies in the earlier namings, or named so by the user, are
        // the user's: pruning never touches them.
        writeRaw(storePath() + ".bad", "older");
        const QStringList users{"registry.reg.bad-20000101-000000", "registry.reg.bad-20000101-000000-2"};
        for (const QString& name : users)
            writeRaw(storeFolder() + u'/' + name, name.toLatin1());
        // Two rounds more than the number of copies kept, so pruning must drop "damaged 0" and
        // "damaged 1". saveOneValue replaces the damaged store in each round, so the next round
        // brings new damage with its own copy.
        for (int i = 0; i < regfile::kKeptDamagedCopies + 2; ++i) {
            writeRaw(storePath(), "damaged " + QByteArray::number(i));
            saveOneValue();
        }
        const QStringList kept = damagedCopies();
        QCOMPARE(kept.size(), regfile::kKeptDamagedCopies);
        // The newest few, each as it was; the two oldest went.
        QStringList contents;
        for (const QString& k : kept)
            contents << QString::fromLatin1(readAll(storeFolder() + u'/' + k));
        // Sorted as text, while the expected list is built in number order. The two agree as long
        // as the highest number, kKeptDamagedCopies + 1, has one digit, since "damaged 10" sorts
        // before "damaged 2".
        contents.sort();
        QStringList expected;
        for (int i = 2; i < regfile::kKeptDamagedCopies + 2; ++i)
            expected << QStringLiteral("damaged %1").arg(i);
        QVERIFY2(contents == expected, qPrintable(kept.join(u' ') + QStringLiteral(": ") + contents.join(u',')));
        QCOMPARE(readAll(storePath() + ".bad"), QByteArray("older"));
        for (const QString& name : users)
            QCOMPARE(readAll(storeFolder() + u'/' + name), name.toLatin1());
        // Pruning removes files but not reports: each damaged load stays in the list, including
        // the two whose copies are gone.
        QCOMPARE(reports().size(), regfile::kKeptDamagedCopies + 2);
    }

    void damagedStoreBehindALink_data()
    {
        QTest::addColumn<QStringList>("links");    // store -> links[0] -> links[1] ...
        QTest::newRow("relative link") << QStringList{"../../dotfiles/registry.reg"};
        QTest::newRow("absolute link to a link")
            << QStringList{configHome() + "/chain/one.reg", configHome() + "/dotfiles/sub/registry.reg"};
    }

    void damagedStoreBehindALink()
    {
        // The content is copied aside, the links stay, and the save goes
        // through them, however many copies pruning has seen.
        QFETCH(QStringList, links);
        // The links are made once and used by all rounds, so a save that replaced a link with a
        // plain file would show in the checks of that round.
        const QString target = linkStore(links);
        QVERIFY(!target.isEmpty());
        // Runs one round more than the number of copies kept, so the last round makes pruning drop
        // a copy while the store is a link.
        for (int i = 0; i <= regfile::kKeptDamagedCopies; ++i) {
            const QByteArray damaged = "damaged " + QByteArray::number(i);
            writeRaw(target, damaged);
            {
                TRegistry reg;
                // Nothing is written through this object, so its destructor leaves the target
                // alone. This separates what a load does, copying aside and reporting, from what
                // the save below does.
                QVERIFY(!reg.OpenKey(kKey, false));
            }
            QCOMPARE(reports().size(), i + 1);
            QCOMPARE(readAll(reports().last().keptAs), damaged);
            // The copy goes beside the link in the store's folder, not beside the file the links
            // lead to.
            QCOMPARE(QFileInfo(reports().last().keptAs).absolutePath(), storeFolder());
            QCOMPARE(readAll(target), damaged);       // left for the save
            saveOneValue();
            QCOMPARE(reports().size(), i + 1);        // the save met the same: said once
            QVERIFY(QFileInfo(storePath()).isSymLink());
            QVERIFY(readAll(target).contains("\"Left\"=dword:00000001\n"));
        }
        QCOMPARE(damagedCopies().size(), regfile::kKeptDamagedCopies);
        // Lists hidden and special entries too, so that a forgotten temporary would show. With the
        // link itself taken out, just the damaged copies may remain.
        QStringList left = QDir(storeFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        left.removeAll(QStringLiteral("registry.reg"));
        QCOMPARE(left, damagedCopies());
    }

    void unreadableStoreIsLeftAlone()
    {
        // A read that fails is not damage: the file stays as it is, the
        // load says why, and a save fails rather than write over it.
        const QByteArray good = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Velmora_Danet\\Kiblor]\n\"Left\"=dword:00000384\n";
        writeRaw(storePath(), good);
        // Starts with the value that fails the check below, so the test cannot pass without the
        // load having run. The results are kept in variables because the block has no free
        // descriptors: readAll could not open the store there and would return nothing.
        bool opened = true;
        std::optional<platform::StoreProblem> failedSave;
        QString message;
        {
            NoFreeDescriptors exhausted;
            {
                TRegistry reg;
                opened = reg.OpenKey(kKey, false);
            }
            TRegistry reg;
            // If this open failed, message would stay empty and the comparison below would catch
            // it.
            if (reg.OpenKey(kKey, true)) {
                reg.WriteInteger("Top", 1);
                try {
                    reg.CloseKey();
                } catch (const ERegistryException& e) {
                    message = e.message();
                    failedSave = e.problem;
                }
            }
        }
        QVERIFY(!opened);
        // Two opens met the unreadable file but one report is expected. The failed save adds none,
        // since its problem travels in the exception that CloseKey throws.
        QCOMPARE(reports().size(), 1);
        QCOMPARE(reports()[0].what, platform::StoreProblem::Unreadable);
        QCOMPARE(reports()[0].error, EMFILE);
        QCOMPARE(reports()[0].file, storePath());
        QCOMPARE(message, QStringLiteral("Failed to set data for 'Top'"));
        QVERIFY(failedSave);
        QCOMPARE(failedSave->what, platform::StoreProblem::Unreadable);
        QCOMPARE(failedSave->error, EMFILE);
        QCOMPARE(readAll(storePath()), good);
        QCOMPARE(QDir(storeFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{"registry.reg"});
    }

    void modeIsKept_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("read-only") << 0444 << false;
        QTest::newRow("group may read") << 0640 << false;
        QTest::newRow("read-only behind a link") << 0444 << true;
    }

    void modeIsKept()
    {
        QFETCH(int, mode);
        QFETCH(bool, throughLink);
        const QString file = throughLink ? configHome() + "/dotfiles/registry.reg" : storePath();
        writeRaw(file, "REGEDIT4\n");
        if (throughLink) {
            QDir().mkpath(storeFolder());
            QVERIFY(QFile::link(file, storePath()));
        }
        // Has to follow writeRaw, which could not open a 0444 file for writing as an ordinary
        // user. chmod follows links, but here it is given the real file anyway.
        QVERIFY(::chmod(QFile::encodeName(file).constData(), mode_t(mode)) == 0);
        saveOneValue();
        QVERIFY(readAll(file).contains("\"Left\"=dword:00000001\n"));
        // The save puts a new file in the old one's place by a rename, which needs write access to
        // the folder and not to the file. A read-only store is therefore updated as well, and its
        // mode lasts only because the save carries it over.
        QCOMPARE(int(modeOf(file)), mode);
        QVERIFY(reports().isEmpty());
    }

    void lineBreaksAndExportHeaders_data()
    {
        QTest::addColumn<QByteArray>("data");
        const QByteArray body = "[HKEY_CURRENT_USER\\Software\\Velmora_Danet\\Kiblor]\n\"Left\"=dword:0000004d\n"
                                "; a note\n\"Name\"=\"x y\"\n";
        const QByteArray v4 = "REGEDIT4\n\n" + body;
        const QByteArray v5 = "Windows Registry Editor Version 5.00\n\n" + body;
        auto breaks = [](QByteArray text, const char* nl) { return text.replace("\n", nl); };
        auto utf16 = [](const QByteArray& utf8) {
            const QString s = QString::fromUtf8(utf8);
            // The mark FF FE announces little-endian UTF-16. The code units are copied as they lie
            // in memory, which matches that mark on a little-endian machine, and the size is
            // doubled because a unit takes two bytes.
            return QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
        };
        QTest::newRow("LF") << v4;
        QTest::newRow("CR LF") << breaks(v4, "\r\n");
        QTest::newRow("CR") << breaks(v4, "\r");
        // Turns the header's line break into a lone CR and the blank line's into CR LF, then gives
        // the "Left" line a lone CR. Lines further down keep LF, so one file holds all three
        // kinds.
        QTest::newRow("mixed") << QByteArray(v4).replace("\n\n", "\r\r\n").replace("0000004d\n", "0000004d\r");
        QTest::newRow("version 5, UTF-8, CR LF") << breaks(v5, "\r\n");
        QTest::newRow("version 5, UTF-8 with its mark") << "\xEF\xBB\xBF" + v5;
        QTest::newRow("version 5, UTF-16 with its mark, CR LF") << utf16(breaks(v5, "\r\n"));
    }

    void lineBreaksAndExportHeaders()
    {
        QFETCH(QByteArray, data);
        writeRaw(storePath(), data);
        {
            TRegistry reg;
            QVERIFY(reg.OpenKey(kKey, false));
            QCOMPARE(reg.ReadInteger("Left"), 0x4d);
            QCOMPARE(reg.ReadString("Name"), QStringLiteral("x y"));
            reg.WriteInteger("Top", 1);
        }
        QVERIFY(reports().isEmpty());
        QVERIFY(damagedCopies().isEmpty());
        // Written back in the program's own form, the note in its place.
        QCOMPARE(readAll(storePath()), QByteArray("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Velmora_Danet\\Kiblor]\n"
                                                  "\"Left\"=dword:0000004d\n; a note\n\"Name\"=\"x y\"\n\"Top\"=dword:00000001\n"));
    }

    void typedValues_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("message");      // empty: reads as the value
        QTest::addColumn<int>("value");
        // The same size rule as for strings, but without an added terminator: up to 4 bytes gives
        // "Invalid data type", 5 or more "Failed to get data". So 4 bytes of plain binary are
        // still refused, while 8 bytes of a multi-string or a qword get the other message.
        QTest::newRow("binary, 2 bytes") << QByteArray("hex:01,02") << "Invalid data type for 'Left'" << 0;
        QTest::newRow("binary, 4 bytes") << QByteArray("hex:01,02,03,04") << "Invalid data type for 'Left'" << 0;
        QTest::newRow("binary, 5 bytes") << QByteArray("hex:01,02,03,04,05") << "Failed to get data for 'Left'" << 0;
        QTest::newRow("binary, empty") << QByteArray("hex:") << "Invalid data type for 'Left'" << 0;
        QTest::newRow("expandable string") << QByteArray("hex(2):41,00") << "Invalid data type for 'Left'" << 0;
        QTest::newRow("multi-string over lines")
            << QByteArray("hex(7):61,00,62,00,\\\n  63,00,00,00") << "Failed to get data for 'Left'" << 0;
        QTest::newRow("qword") << QByteArray("hex(b):01,00,00,00,00,00,00,00") << "Failed to get data for 'Left'" << 0;
        QTest::newRow("big-endian dword") << QByteArray("hex(5):00,00,00,2a") << "Invalid data type for 'Left'" << 0;
        // Type 4 is the plain dword given as bytes, lowest first: 2a,01,00,80 reads as 0x8000012a,
        // a negative int. The big-endian type 5 above is not converted, although it also has 4
        // bytes.
        QTest::newRow("dword as bytes") << QByteArray("hex(4):2a,01,00,80") << "" << int(0x8000012a);
        QTest::newRow("upper case") << QByteArray("HEX(4):FF,FF,FF,FF") << "" << -1;
    }

    void typedValues()
    {
        // A value of another type is a value of that type: the rest of the
        // file is read, and a save writes it back as it stood.
        QFETCH(QByteArray, stored);
        QFETCH(QString, message);
        QFETCH(int, value);
        // The exact line is kept for the check after the save. It has to come back byte for byte,
        // including the upper-case HEX(4) form and the multi-string's break over two lines, rather
        // than in the writer's usual dword form.
        const QByteArray line = "\"Left\"=" + stored + "\n";
        writeRaw(storePath(), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Velmora_Danet\\Kiblor]\n"
                                  "\"Top\"=dword:00000037\n" + line + "\"Display drives\"=dword:00002009\n");
        {
            TRegistry reg;
            QVERIFY(reg.OpenKey(kKey, false));
            QVERIFY(reg.ValueExists("Left"));
            QCOMPARE(reg.ReadInteger("Top"), 0x37);
            QCOMPARE(reg.ReadInteger("Display drives"), 0x2009);
            if (message.isEmpty())
                QCOMPARE(reg.ReadInteger("Left"), value);
            else
                QCOMPARE(thrown([&] { reg.ReadInteger("Left"); }), message);
            QCOMPARE(thrown([&] { reg.ReadString("Left"); }), QStringLiteral("Invalid data type for 'Left'"));
            // Changes a neighbouring value so that the closing key has something to save; "Left"
            // then passes through the writer untouched.
            reg.WriteInteger("Top", 1);
        }
        const QByteArray text = readAll(storePath());
        QVERIFY2(text.contains("\n" + line), text.constData());
        QVERIFY(text.contains("\"Top\"=dword:00000001\n"));
        QVERIFY(damagedCopies().isEmpty());
        QVERIFY(reports().isEmpty());
    }

    void symlinkedStoreKeepsTheLink_data()
    {
        QTest::addColumn<QStringList>("links");    // store -> links[0] -> links[1] ...
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("relative link") << QStringList{"../../dotfiles/registry.reg"} << true;
        QTest::newRow("absolute link to a link")
            << QStringList{configHome() + "/chain/one.reg", configHome() + "/dotfiles/sub/registry.reg"} << true;
        // Here the target's folder exists but the file does not. Opening without the create flag
        // must fail, and the save must create the file at the end of the link.
        QTest::newRow("link to nothing yet") << QStringList{"../../dotfiles/new/registry.reg"} << false;
    }

    void symlinkedStoreKeepsTheLink()
    {
        QFETCH(QStringList, links);
        QFETCH(bool, targetExists);
        const QString target = linkStore(links);
        QVERIFY(!target.isEmpty());
        if (targetExists)
            writeRaw(target, "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Velmora_Danet\\Kiblor]\n\"Top\"=dword:00000005\n");
        {
            TRegistry reg;
            QCOMPARE(reg.OpenKey(kKey, false), targetExists);
            QVERIFY(reg.OpenKey(kKey, true));
            reg.WriteInteger("Left", 3);
        }
        // Every link is still a link, pointing where it did.
        QString from = storePath();
        for (const QString& to : links) {
            QVERIFY2(QFileInfo(from).isSymLink(), qPrintable(from));
            // symLinkTarget returns an absolute path even for a relative link, so the expected
            // side is resolved in the same way as in linkStore. The next step follows that path to
            // check the rest of the chain.
            QCOMPARE(QFile::symLinkTarget(from), QDir::cleanPath(QDir::isAbsolutePath(to) ? to : QFileInfo(from).absolutePath() + u'/' + to));
            from = QFile::symLinkTarget(from);
        }
        // Reads the target by its own path rather than through the store's, which proves that the
        // bytes arrived there. "Top" is expected exactly when the file had been there before, so
        // an existing target was merged and not overwritten.
        const QByteArray text = readAll(target);
        QVERIFY2(text.contains("\"Left\"=dword:00000003\n"), text.constData());
        QCOMPARE(text.contains("\"Top\"=dword:00000005\n"), targetExists);
        // Nothing left behind in either folder.
        QCOMPARE(QDir(storeFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList{"registry.reg"});
        QCOMPARE(QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList{"registry.reg"});
        QVERIFY(reports().isEmpty());
    }

    void userCommentsAndOrderKept()
    {
        const QByteArray before =
            "REGEDIT4\n"
            "; my settings, synced by hand\n"
            "\n[HKEY_CURRENT_USER\\Software\\Other]\n"
            "; keep this one\n"
            "\"Z\"=dword:00000001\n"
            "\"A\"=\"text\"\n"
            "\n[HKEY_CURRENT_USER\\Software\\Velmora_Danet\\Kiblor]\n"
            "; position on the second monitor\n"
            "\"Top\"=dword:00000037\n"
            ";\"Left\"=dword:00000000 tried this\n"
            "\"Left\"=dword:00000010\n"
            "\"Color 0\"=dword:000000ff\n";
        writeRaw(storePath(), before);
        {
            TRegistry reg;
            QVERIFY(reg.OpenKey(kKey, false));
            // An existing value is changed where it stands, from 0x10 to 0x20, while the new
            // "Explorer" goes to the end of its key. The commented-out "Left" just above must be
            // taken for a comment and stay as it is.
            reg.WriteInteger("Left", 0x20);
            reg.WriteInteger("Explorer", 1);
        }
        const QByteArray expected =
            "REGEDIT4\n"
            "; my settings, synced by hand\n"
            "\n[HKEY_CURRENT_USER\\Software\\Other]\n"
            "; keep this one\n"
            "\"Z\"=dword:00000001\n"
            "\"A\"=\"text\"\n"
            "\n[HKEY_CURRENT_USER\\Software\\Velmora_Danet\\Kiblor]\n"
            "; position on the second monitor\n"
            "\"Top\"=dword:00000037\n"
            ";\"Left\"=dword:00000000 tried this\n"
            "\"Left\"=dword:00000020\n"
            "\"Color 0\"=dword:000000ff\n"
            "\"Explorer\"=dword:00000001\n";
        QCOMPARE(readAll(storePath()), expected);
    }

    void runKeyIsAnAutostartEntry()
    {
        const QString entry = configHome() + "/autostart/dorvane.desktop";
        const QString program = QStringLiteral("/home/u/my dir/Dorvane.exe");
        TRegistry reg;
        QVERIFY(reg.OpenKey(kRun, false));
        QVERIFY(!reg.ValueExists("Dorvane.exe"));
        QVERIFY(!reg.DeleteValue("Dorvane.exe"));        // absent: no error
        reg.WriteString("Dorvane.exe", program);
        QVERIFY(QFileInfo(entry).isFile());
        QVERIFY(reg.ValueExists("Dorvane.exe"));
        QVERIFY(reg.ValueExists("DORVANE.EXE"));
        QCOMPARE(reg.ReadString("Dorvane.exe"), program);

        const QByteArray text = readAll(entry);
        QVERIFY(text.startsWith("[Desktop Entry]\n"));
        // The line break in front of each text ties the match to the start of a line: without it,
        // "Exec=" would also be found inside "TryExec=".
        for (const char* line : {"\nType=Application\n", "\nName=Dorvane\n", "\nX-GNOME-Autostart-enabled=true\n",
                                 "\nExec=\"/home/u/my dir/Dorvane.exe\"\n"})
            QVERIFY2(text.contains(line), line);
        QVERIFY(text.contains("\nComment="));
        reg.CloseKey();
        QVERIFY(!QFile::exists(storePath()));             // the Run key is not in the store

        // The entry is found again after closing and reopening, so the value lives in the file and
        // not in the TRegistry object. Deleting the value removes that file.
        QVERIFY(reg.OpenKey(kRun, false));
        QVERIFY(reg.DeleteValue("Dorvane.exe"));
        QVERIFY(!QFile::exists(entry));
        QVERIFY(!reg.ValueExists("Dorvane.exe"));
        QCOMPARE(reg.ReadString("Dorvane.exe"), QString());
        QVERIFY(!reg.DeleteValue("Dorvane.exe"));
    }

    // Exec is escaped twice: first inside its quotes, then as a desktop-file string, where each
    // backslash doubles. A $ becomes \$ and then \\$; one backslash becomes two and then four.
    // TryExec gets just the second step, so its backslash becomes two and its $, quote and
    // backtick stay bare. The C++ literals double the backslashes once more.
    void runKeyExecQuoting_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QByteArray>("exec");
        QTest::addColumn<QByteArray>("tryExec");   // a plain string: no quotes, no field codes
        QTest::newRow("plain") << "/opt/Dorvane.exe" << QByteArray("\"/opt/Dorvane.exe\"") << QByteArray("/opt/Dorvane.exe");
        QTest::newRow("blank") << "/a b/Dorvane.exe" << QByteArray("\"/a b/Dorvane.exe\"") << QByteArray("/a b/Dorvane.exe");
        QTest::newRow("dollar") << "/a$HOME/Dorvane.exe" << QByteArray("\"/a\\\\$HOME/Dorvane.exe\"")
                                << QByteArray("/a$HOME/Dorvane.exe");
        QTest::newRow("backslash") << "/a\\b/Dorvane.exe" << QByteArray("\"/a\\\\\\\\b/Dorvane.exe\"")
                                   << QByteArray("/a\\\\b/Dorvane.exe");
        QTest::newRow("quote, backtick") << "/a\"`/Dorvane.exe" << QByteArray("\"/a\\\\\"\\\\`/Dorvane.exe\"")
                                         << QByteArray("/a\"`/Dorvane.exe");
        // GLib looks the program up before "%%" is expanded: env stands first.
        QTest::newRow("percent") << "/100%/Dorvane.exe" << QByteArray("env \"/100%%/Dorvane.exe\"")
                                 << QByteArray("/100%/Dorvane.exe");
        QTest::newRow("accent") << "/é/Dorvane.exe" << QByteArray("\"/\xC3\xA9/Dorvane.exe\"")
                                << QByteArray("/\xC3\xA9/Dorvane.exe");
    }

    void runKeyExecQuoting()
    {
        QFETCH(QString, program);
        QFETCH(QByteArray, exec);
        QFETCH(QByteArray, tryExec);
        const QString entry = configHome() + "/autostart/dorvane.desktop";
        TRegistry reg;
        QVERIFY(reg.OpenKey(kRun, false));
        reg.WriteString("Dorvane.exe", program);
        QVERIFY2(readAll(entry).contains("\nExec=" + exec + "\n"), readAll(entry).constData());
        QVERIFY2(readAll(entry).contains("\nTryExec=" + tryExec + "\n"), readAll(entry).constData());
        // Reading undoes both levels of escaping and the "env" put in front for a percent sign, so
        // the caller gets the path it stored.
        QCOMPARE(reg.ReadString("Dorvane.exe"), program);

        const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
        // The tool is optional. The skip comes after the comparisons above, so those still count
        // on a machine without it.
        if (validator.isEmpty())
            QSKIP("desktop-file-validate is not installed");
        QProcess p;
        p.start(validator, {entry});
        QVERIFY(p.waitForFinished());
        const QByteArray out = p.readAllStandardOutput() + p.readAllStandardError();
        QVERIFY2(p.exitCode() == 0 && !out.contains("error"), out.constData());
    }

    void runKeyEntryStartsThroughGLib_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("plain") << "bin";
        QTest::newRow("percent") << "100%";
        // Holds a percent sign followed by a letter, as a field code would be, together with
        // blanks and a dollar sign. All of it has to reach the program's path literally.
        QTest::newRow("percent, blank, dollar") << "a %d $x";
    }

    void runKeyEntryStartsThroughGLib()
    {
        // GLib checks the entry's program before it expands "%%", and
        // drops an entry it cannot find; the program must start from it.
        const QString gio = QStandardPaths::findExecutable("gio");
        if (gio.isEmpty())
            QSKIP("gio is not installed");
        QFETCH(QString, folder);
        const QString program = configHome() + "/" + folder + "/Dorvane.exe";
        const QString marker = configHome() + "/started";
        // The program is a small script that creates the marker file, so the marker's existence
        // proves that the entry really started it. The single quotes protect the path in the
        // shell.
        writeRaw(program, "#!/bin/sh\ntouch '" + QFile::encodeName(marker) + "'\n");
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        TRegistry reg;
        QVERIFY(reg.OpenKey(kRun, false));
        reg.WriteString("Dorvane.exe", program);
        QProcess p;
        p.start(gio, {QStringLiteral("launch"), configHome() + "/autostart/dorvane.desktop"});
        QVERIFY(p.waitForFinished(20000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        // gio may return before the launched script has run, so the marker is polled for up to 20
        // seconds instead of being checked once.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 20000);

        // The program gone (a purge, a deleted build folder): the desktop
        // drops the entry rather than start what stands in Exec (env).
        QVERIFY(QFile::remove(program));
        p.start(gio, {QStringLiteral("launch"), configHome() + "/autostart/dorvane.desktop"});
        QVERIFY(p.waitForFinished(20000));
        QVERIFY(p.exitCode() != 0);
    }

    void runKeyRefusesNamesThatLeaveTheFolder()
    {
        TRegistry reg;
        QVERIFY(reg.OpenKey(kRun, false));
        // The entry's file name comes from the value name, as Dorvane.exe gives dorvane.desktop. A
        // name with a slash could lead to another folder, a leading dot would make a hidden file,
        // and an empty name leaves nothing to build from. The last check looks where "../evil.exe"
        // would have landed, one level above autostart.
        for (const char* name : {"../evil.exe", "a/b.exe", ".hidden", ""}) {
            QCOMPARE(thrown([&] { reg.WriteString(name, "/x"); }),
                     QStringLiteral("Failed to set data for '%1'").arg(name));
            QVERIFY(!reg.ValueExists(name));
        }
        QVERIFY(!QFile::exists(configHome() + "/evil.desktop"));
    }
};

// Runs on a QCoreApplication, so the test needs no display. The moc file is included at the end
// because the Q_OBJECT class is defined in this source file rather than in a header.
QTEST_GUILESS_MAIN(TestStore)
#include "test_store.moc"
