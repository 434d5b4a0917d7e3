// SPDX-License-Identifier: GPL-3.0-or-later
// Opening drives through an injected launcher, and dropped files reaching
// the drive's mount point.
#include "platform/Drives.h"
#include "platform/xdg/FileCopy.h"
#include "platform/xdg/ShellImpl.h"
#include "tests/linux/support/FakeCopy.h"
#include "tests/support/FakePlatform.h"

#include <QApplication>
#include <QFile>
#include <QMap>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace platform;

namespace {


// Drive E is mounted here. A shell would split or expand the spaces, the semicolon and $(x), so
// the "odd mount point kept whole" row passes only when the path reaches the launcher as one
// unchanged string.
const QString kOdd = QStringLiteral("/media/my disk; rm -rf ~ $(x)");

} // namespace

class ShellExecuteTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so the drives F
    // and G that the copy test adds never reach another case.
    void init()
    {
        drives_ = FakeDrives();
        drives_.drives['D'].mountPoint = QStringLiteral("/media/d");
        drives_.drives['E'].mountPoint = kOdd;
    }

    void opensMountPoint_data();
    void opensMountPoint();
    void resolvesDrivePaths_data();
    void resolvesDrivePaths();
    void copyFilesGoesToMountPoint();

private:
    FakeDrives drives_;
};

void ShellExecuteTest::opensMountPoint_data()
{
    // The names must match the QFETCH calls in opensMountPoint(). "started" is the expected return
    // value; "opened" and "shown" are compared with the two lists of LaunchLog.
    QTest::addColumn<QString>("verb");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("fileManagerAnswers");
    QTest::addColumn<bool>("started");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("open") << "open" << "D:" << true << true << QStringList{"/media/d"} << QStringList{};
    QTest::newRow("open, lower-case letter") << "open" << "d:" << true << true << QStringList{"/media/d"}
                                             << QStringList{};
    QTest::newRow("explore") << "explore" << "D:" << true << true << QStringList{} << QStringList{"/media/d"};
    // The path lands in both lists: the file manager is asked first and answers false, then the
    // default handler gets the same folder.
    QTest::newRow("explore without file manager") << "explore" << "D:" << false << true
                                                  << QStringList{"/media/d"} << QStringList{"/media/d"};
    QTest::newRow("odd mount point kept whole") << "open" << "E:" << true << true << QStringList{kOdd}
                                                << QStringList{};
    QTest::newRow("open, no mount point") << "open" << "Q:" << true << false << QStringList{} << QStringList{};
    QTest::newRow("explore, no mount point") << "explore" << "Q:" << true << false << QStringList{}
                                             << QStringList{};
    QTest::newRow("not a drive") << "open" << "/etc" << true << false << QStringList{} << QStringList{};
    // D has a mount point, so it is the verb alone that makes the call return false with nothing
    // launched.
    QTest::newRow("unknown verb") << "print" << "D:" << true << false << QStringList{} << QStringList{};
}

void ShellExecuteTest::opensMountPoint()
{
    QFETCH(QString, verb);
    QFETCH(QString, file);
    QFETCH(bool, fileManagerAnswers);
    QFETCH(bool, started);
    QFETCH(QStringList, opened);
    QFETCH(QStringList, shown);

    LaunchLog log;
    log.fileManagerAnswers = fileManagerAnswers;
    // The launcher is handed over to the shell and keeps only a reference to log. Declaring log
    // first makes it outlive the shell and leaves it readable here.
    DesktopShell shell(drives_, std::make_unique<FakeLauncher>(log));
    // FakeLauncher answers before showInFileManager() returns, so the lists are compared at once,
    // without running the event loop.
    QCOMPARE(shell.ShellExecute(nullptr, verb, file), started);
    QCOMPARE(log.opened, opened);
    QCOMPARE(log.shown, shown);
}

void ShellExecuteTest::resolvesDrivePaths_data()
{
    QTest::addColumn<QString>("drivePath");
    QTest::addColumn<QString>("folder");
    QTest::newRow("root") << "D:\\" << "/media/d";
    QTest::newRow("bare letter") << "D:" << "/media/d";
    QTest::newRow("subfolder") << "D:\\photos\\2024" << "/media/d/photos/2024";
    // Joined blindly, this would give /media/d/../etc, which is /media/etc and outside the drive;
    // an empty string is expected instead.
    QTest::newRow("climbing out") << "D:\\..\\etc" << "";
    QTest::newRow("no mount point") << "Q:\\" << "";
    QTest::newRow("no letter") << "\\\\server\\share" << "";
}

void ShellExecuteTest::resolvesDrivePaths()
{
    QFETCH(QString, drivePath);
    QFETCH(QString, folder);
    QCOMPARE(DesktopShell::resolveDrivePath(drives_, drivePath), folder);
}

void ShellExecuteTest::copyFilesGoesToMountPoint()
{
    QTemporaryDir drive, source;
    drives_.drives['F'].mountPoint = drive.path();
    QFile f(source.filePath("dropped.txt"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("dropped");
    // Closing flushes the seven bytes to disk before the copy reads them.
    f.close();

    LaunchLog log;
    DesktopShell shell(drives_, std::make_unique<FakeLauncher>(log),
                       [](QWidget*) { return std::make_unique<SilentUi>(); });
    // The spy has to exist before the first CopyFiles(), or an early finished signal would go
    // uncounted. It is never cleared, so the counts below add up: 1, 2, then 4.
    QSignalSpy finished(shell.queue(), &filecopy::CopyQueue::finished);
    shell.CopyFiles(nullptr, {f.fileName()}, "F:\\");
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).value<filecopy::CopyResult>(), filecopy::CopyResult::Done);
    QFile copied(drive.filePath("dropped.txt"));
    QVERIFY(copied.open(QIODevice::ReadOnly));
    QCOMPARE(copied.readAll(), QByteArray("dropped"));

    // A drive that went away: reported by the operation, nothing copied.
    shell.CopyFiles(nullptr, {f.fileName()}, "Q:\\");
    QTRY_COMPARE(finished.size(), 2);
    QCOMPARE(finished.at(1).at(0).value<filecopy::CopyResult>(), filecopy::CopyResult::Failed);

    // A mount point whose name is not UTF-8 (Latin-1 here), and a subfolder
    // of it: reached by its bytes, not by the name shown.
    const QByteArray raw = QFile::encodeName(drive.path()) + "/caf\xe9";
    // Plain mkdir takes the bytes as they are. A lone 0xE9 is not valid UTF-8, so the name would
    // not survive a trip through QString.
    QCOMPARE(::mkdir(raw.constData(), 0700), 0);
    QCOMPARE(::mkdir((raw + "/sub").constData(), 0700), 0);
    // fromUtf8() puts a replacement character where 0xE9 stood, so this text names no existing
    // folder. Only the entry in mountPointBytes leads to the real one. Both are set after the
    // shell was built, so the shell has to see later changes to drives_.
    drives_.drives['G'].mountPoint = QString::fromUtf8(raw);
    drives_.mountPointBytes['G'] = raw;
    shell.CopyFiles(nullptr, {f.fileName()}, "G:\\");
    shell.CopyFiles(nullptr, {f.fileName()}, "G:\\sub");
    QTRY_COMPARE(finished.size(), 4);
    QCOMPARE(finished.at(2).at(0).value<filecopy::CopyResult>(), filecopy::CopyResult::Done);
    QCOMPARE(finished.at(3).at(0).value<filecopy::CopyResult>(), filecopy::CopyResult::Done);
    for (const QByteArray& folder : {raw, raw + "/sub"}) {
        struct stat st {};
        // Checked by bytes again, for the same reason as the mkdir calls. The expected size of 7
        // is the length of "dropped".
        QVERIFY2(::stat((folder + "/dropped.txt").constData(), &st) == 0, folder.constData());
        QCOMPARE(st.st_size, off_t(7));
    }
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Done before the tests run, so that the spy can store a CopyResult in a QVariant and value()
    // can read it back.
    qRegisterMetaType<filecopy::CopyResult>();
    ShellExecuteTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ShellExecuteTest.moc"
