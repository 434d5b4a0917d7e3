// SPDX-License-Identifier: GPL-3.0-or-later
// The real executable: one instance only, and a signal closes it like its
// close box, saving the settings. Tests that need mounts run in a private
// mount namespace (as root): a read-only or full settings folder, and a
// network share that stops answering.
#include "tests/support/IsolatedHome.h"
#include "tests/linux/devmon/PrivateMountNamespace.h"
#include "tests/support/HangingShare.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QtTest>
#include <csignal>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>
#include <sys/stat.h>
#include <thread>


namespace {

QString Dorvane()
{
    return qEnvironmentVariable("DORVANE_BINARY_DIR") + QStringLiteral("/bin/dorvane");
}

QString StoreFile()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/dorvane/registry.reg");
}

void Start(QProcess& p, const QStringList& args = {})
{
    if (p.processChannelMode() == QProcess::SeparateChannels)
        p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(Dorvane(), args);
    QVERIFY(p.waitForStarted());
}

// Started with its stderr kept for the test to read.
void StartReadingStderr(QProcess& p)
{
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(Dorvane(), {});
    QVERIFY(p.waitForStarted());
}

// The signals that close the program as its close box does.
void AddTerminationRows()
{
    QTest::addColumn<int>("sig");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}


// Nobody holds the single-instance lock of this test's runtime folder.
bool InstanceLockFree()
{
    const QByteArray path = QFile::encodeName(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/My Application.lock"));
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return true;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

// The process handles SIGTERM: from the start on, before the settings.
bool CatchesSigterm(const QProcess& p)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(p.processId()));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

// The mount table is held open: the device monitor, made as the last step
// of the start, watches it. The refresh opens it for a moment too, so two
// looks a little apart must both see it.
bool HoldsMountTable(const QProcess& p)
{
    const QString fds = QStringLiteral("/proc/%1/fd").arg(p.processId());
    for (const QString& fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (QFile::symLinkTarget(fds + u'/' + fd).endsWith(QLatin1String("/mountinfo")))
            return true;
    return false;
}

// The start is over and the window is up: a signal now closes it as its
// close box does. Before, it ends the start without a save.
bool WindowUp(const QProcess& p)
{
    if (!CatchesSigterm(p) || !HoldsMountTable(p))
        return false;
    QThread::msleep(100);
    return HoldsMountTable(p);
}

const QByteArray kStore = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Velmora_Danet\\Kiblor]\n"
                          "\"Left\"=dword:0000004d\n\"Top\"=dword:00000037\n";

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// The contents of what the store kept aside as damaged.
QByteArrayList KeptDamaged()
{
    const QDir dir = QFileInfo(StoreFile()).dir();
    QByteArrayList kept;
    for (const QString& name : dir.entryList({QStringLiteral("registry.reg.bad-*")}, QDir::Files))
        kept << ReadFile(dir.filePath(name));
    return kept;
}

// No settings folder and no autostart entry: what earlier tests left is gone.
void FreshConfig()
{
    QDir(QFileInfo(StoreFile()).path()).removeRecursively();
    QDir(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart")).removeRecursively();
}

// Ends a process the test gave up on, so that no instance outlives it.
struct Reaper {
    QProcess& p;
    ~Reaper()
    {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(10000);
        }
    }
};


} // namespace

class TestProcess : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!QFile::exists(Dorvane()))
            QSKIP("dorvane is not built");
    }

    void secondStartEndsAtOnce()
    {
        // No command line is read: Qt's own options would send the first
        // to a display that does not exist, and make the second talk.
        const QStringList args{"-platform", "xcb", "-display", "nowhere:99", "--help", "-v"};
        QProcess first;
        Start(first, args);
        QTRY_VERIFY_WITH_TIMEOUT(WindowUp(first), 30000);
        QCOMPARE(first.state(), QProcess::Running);
        QProcess second;
        second.setProcessChannelMode(QProcess::MergedChannels);
        Start(second, args);
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(second.readAll(), QByteArray());   // silent
        QCOMPARE(first.state(), QProcess::Running);
        ::kill(pid_t(first.processId()), SIGTERM);
        QVERIFY(first.waitForFinished(10000));
        QCOMPARE(first.exitCode(), 0);
    }

    void signalsSaveTheSettings_data()
    {
        AddTerminationRows();
    }

    void signalsSaveTheSettings()
    {
        QFETCH(int, sig);
        QDir().mkpath(QFileInfo(StoreFile()).path());
        {
            QFile f(StoreFile());
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Velmora_Danet\\Kiblor]\n"
                    "\"Left\"=dword:0000004d\n\"Top\"=dword:00000037\n\"Display drives\"=dword:00002009\n");
        }
        QProcess p;
        Start(p);
        QTRY_VERIFY_WITH_TIMEOUT(WindowUp(p), 30000);
        ::kill(pid_t(p.processId()), sig);
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QFile f(StoreFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        // Every value is written back, the place where the window stood.
        QVERIFY(text.contains("\"Left\"=dword:0000004d"));
        QVERIFY(text.contains("\"Top\"=dword:00000037"));
        QVERIFY(text.contains("\"Display drives\"=dword:00002009"));
        QVERIFY(text.contains("\"Auto launch\"=dword:00000001"));
        QVERIFY(QFile::exists(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart/dorvane.desktop")));
    }

    void failedSaveAfterSignal_data()
    {
        QTest::addColumn<QString>("folder");     // what the settings folder is
        QTest::addColumn<int>("sig");
        QTest::addColumn<QString>("reason");     // the system's, in the user's words
        const QString readOnly = QStringLiteral("lecture seule"), full = QStringLiteral("disque est plein");
        QTest::newRow("read-only, SIGTERM") << "read-only" << int(SIGTERM) << readOnly;
        QTest::newRow("read-only, SIGHUP") << "read-only" << int(SIGHUP) << readOnly;
        QTest::newRow("full, SIGINT") << "full" << int(SIGINT) << full;
        QTest::newRow("full, SIGTERM") << "full" << int(SIGTERM) << full;
    }

    void failedSaveAfterSignal()
    {
        // No one can answer a box after a signal: the error goes to
        // stderr, the process ends on its own with a failure status, and
        // the stored settings stay as they were.
        if (!testns::inPrivateMountNamespace())
            QSKIP("needs a private mount namespace (root and unshare)");
        QFETCH(QString, folder);
        QFETCH(int, sig);
        QFETCH(QString, reason);
        const QString dir = QFileInfo(StoreFile()).path();
        QDir(dir).removeRecursively();
        QVERIFY(QDir().mkpath(dir));
        const QByteArray d = QFile::encodeName(dir);
        if (folder == QLatin1String("read-only")) {
            QVERIFY(WriteFile(StoreFile(), kStore));
            QVERIFY(::mount(d.constData(), d.constData(), nullptr, MS_BIND, nullptr) == 0);
            QVERIFY(::mount(nullptr, d.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0);
        } else {
            QVERIFY(::mount("tmpfs", d.constData(), "tmpfs", 0, "size=64k") == 0);
            QVERIFY(WriteFile(StoreFile(), kStore));
            QFile filler(dir + QStringLiteral("/filler"));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'x');
            while (filler.write(block) == block.size() && filler.flush()) {
            }
        }
        struct Unmount {
            QByteArray d;
            ~Unmount() { ::umount2(d.constData(), MNT_DETACH); }
        } unmount{d};

        QProcess p;
        Reaper reaper{p};
        StartReadingStderr(p);
        QTRY_VERIFY_WITH_TIMEOUT(WindowUp(p), 30000);
        ::kill(pid_t(p.processId()), sig);
        QVERIFY2(p.waitForFinished(20000), "still running after the signal");
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY(p.exitCode() != 0);
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("Failed to set data for 'Auto launch'\n")), qPrintable(err));
        // Which file, and why.
        QVERIFY2(err.contains(StoreFile()) && err.contains(reason), qPrintable(err));
        QCOMPARE(ReadFile(StoreFile()), kStore);
    }

    void damagedWhileRunning_data()
    {
        AddTerminationRows();
    }

    void damagedWhileRunning()
    {
        // The file is damaged behind the running program's back; a
        // termination then shows no box: the program says on stderr that the
        // settings in memory replace it, and ends.
        FreshConfig();
        QVERIFY(WriteFile(StoreFile(), kStore));
        QProcess p;
        Reaper reaper{p};
        StartReadingStderr(p);
        QTRY_VERIFY_WITH_TIMEOUT(WindowUp(p), 30000);
        QVERIFY(WriteFile(StoreFile(), "garbage\n"));
        QFETCH(int, sig);
        ::kill(pid_t(p.processId()), sig);
        QVERIFY2(p.waitForFinished(10000), "still running after the signal");
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        QVERIFY2(err.contains(StoreFile()) && err.contains(QStringLiteral("r\u00e9glages en cours")), qPrintable(err));
        QVERIFY2(!err.contains(QStringLiteral("par d\u00e9faut")), qPrintable(err));
        const QByteArray text = ReadFile(StoreFile());
        QVERIFY2(text.contains("\"Left\"=dword:0000004d\n"), text.constData());
        QCOMPARE(KeptDamaged(), QByteArrayList{"garbage\n"});
    }

    void signalDuringStartBox_data()
    {
        QTest::addColumn<QByteArray>("store");
        QTest::addColumn<QString>("boxText");     // what the box said, then on stderr
        QTest::addColumn<int>("sig");
        QTest::addColumn<bool>("damaged");
        const QByteArray wrongType = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Velmora_Danet\\Kiblor]\n"
                                     "\"Left\"=\"a long text\"\n\"Top\"=dword:00000037\n";
        QTest::newRow("wrong type, SIGTERM") << wrongType << "Failed to get data for 'Left'" << int(SIGTERM) << false;
        QTest::newRow("wrong type, SIGHUP") << wrongType << "Failed to get data for 'Left'" << int(SIGHUP) << false;
        QTest::newRow("damaged, SIGTERM") << QByteArray("garbage\n") << StoreFile() << int(SIGTERM) << true;
    }

    void signalDuringStartBox()
    {
        // The handling is in place before the settings are read: a
        // termination while a box of the start waits for an answer ends the
        // program, the box's text on stderr, the store as it stood.
        QFETCH(QByteArray, store);
        QFETCH(QString, boxText);
        QFETCH(int, sig);
        QFETCH(bool, damaged);
        FreshConfig();
        QVERIFY(WriteFile(StoreFile(), store));
        QProcess p;
        Reaper reaper{p};
        StartReadingStderr(p);
        QTRY_VERIFY_WITH_TIMEOUT(CatchesSigterm(p), 30000);
        ::kill(pid_t(p.processId()), sig);
        QVERIFY2(p.waitForFinished(10000), "still running after the signal");
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        QVERIFY2(err.contains(boxText), qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("pendant le d\u00e9marrage")), qPrintable(err));
        if (damaged) {
            // Its content is kept; the drives' letters, remembered as the
            // start goes on, may have replaced it, the settings never.
            QCOMPARE(KeptDamaged(), QByteArrayList{store});
            QVERIFY(!ReadFile(StoreFile()).contains("Kiblor]"));
        } else {
            QCOMPARE(ReadFile(StoreFile()), store);
        }
        QVERIFY(!QFile::exists(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart/dorvane.desktop")));
    }

    void signalDuringSlowStart()
    {
        // A share that stops answering holds the start in its drive query:
        // a termination then ends the start as a box's would, with no save.
#ifndef DORVANE_HAVE_FUSE
        QSKIP("built without libfuse3");
#else
        if (!testns::inPrivateMountNamespace())
            QSKIP("needs a private mount namespace (root and unshare)");
        FreshConfig();
        QVERIFY(WriteFile(StoreFile(), kStore));
        const QString share = qEnvironmentVariable("DORVANE_TEST_TMP") + QStringLiteral("/slow");
        QVERIFY(QDir().mkpath(share));
        HangingShare fs;
        if (!fs.start(share))
            QSKIP("no FUSE mount possible here");
        QProcess p;
        Reaper reaper{p};
        StartReadingStderr(p);
        QTRY_VERIFY_WITH_TIMEOUT(fs.gate().calls.load() >= 1, 30000);
        QVERIFY2(!HoldsMountTable(p), "the start was over before the share hung it");
        ::kill(pid_t(p.processId()), SIGTERM);
        fs.gate().release();
        QVERIFY2(p.waitForFinished(20000), "still running after the signal");
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        // The drives' letters may have been remembered; the settings not saved.
        const QByteArray text = ReadFile(StoreFile());
        QVERIFY2(text.contains("\"Left\"=dword:0000004d\n") && !text.contains("\"Auto launch\""), text.constData());
        fs.stop();
#endif
    }

    void unreadableStoreAtExit()
    {
        // Out of descriptors at the exit save: the store cannot be read, so
        // it is left as it is, the failure is told with its reason, and the
        // process still answers the signal.
#ifdef DORVANE_SANITIZED
        QSKIP("the sanitizers' checks fail first without a free descriptor");
#endif
        FreshConfig();
        QVERIFY(WriteFile(StoreFile(), kStore));
        QProcess p;
        Reaper reaper{p};
        StartReadingStderr(p);
        QTRY_VERIFY_WITH_TIMEOUT(WindowUp(p), 30000);
        const QByteArray before = ReadFile(StoreFile());
        const rlimit five = {5, 5};
        QVERIFY(::prlimit(pid_t(p.processId()), RLIMIT_NOFILE, &five, nullptr) == 0);
        ::kill(pid_t(p.processId()), SIGTERM);
        QVERIFY2(p.waitForFinished(10000), "still running after the signal");
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("Failed to set data for 'Auto launch'\n")), qPrintable(err));
        QVERIFY2(err.contains(StoreFile()) && err.contains(QStringLiteral("trop de fichiers")), qPrintable(err));
        QCOMPARE(ReadFile(StoreFile()), before);
        QCOMPARE(QDir(QFileInfo(StoreFile()).path()).entryList(QDir::Files | QDir::Hidden), QStringList{"registry.reg"});
    }

    void hungShareAtExitReleasesTheLock()
    {
        // A thread stuck in the kernel on a share keeps the process from
        // ending; a new start must work all the same.
#ifndef DORVANE_HAVE_FUSE
        QSKIP("built without libfuse3");
#else
        if (!testns::inPrivateMountNamespace())
            QSKIP("needs a private mount namespace (root and unshare)");
        const QString share = qEnvironmentVariable("DORVANE_TEST_TMP") + QStringLiteral("/share");
        QVERIFY(QDir().mkpath(share));
        HangingShare fs;
        if (!fs.start(share))
            QSKIP("no FUSE mount possible here");
        QProcess first;
        Reaper reapFirst{first};
        Start(first);
        QTRY_VERIFY_WITH_TIMEOUT(WindowUp(first) && fs.gate().calls.load() >= 1, 30000);
        QFile::remove(StoreFile());     // earlier tests left one
        ::kill(pid_t(first.processId()), SIGTERM);
        // The settings are saved at once, then the first process hangs.
        QTRY_VERIFY_WITH_TIMEOUT(ReadFile(StoreFile()).contains("\"Auto launch\""), 20000);
        // Another save (a rebuild's) may come first: what counts is the lock.
        QTRY_VERIFY2_WITH_TIMEOUT(InstanceLockFree(), "the lock is still held after the exit save", 20000);
        QVERIFY2(first.state() == QProcess::Running, "the share did not hang the first process");

        QProcess second;
        Reaper reapSecond{second};
        Start(second);
        QTRY_VERIFY_WITH_TIMEOUT(WindowUp(second) || second.state() == QProcess::NotRunning, 30000);
        QVERIFY2(second.state() == QProcess::Running,
                 qPrintable(QStringLiteral("the new start ended at once (exit code %1)").arg(second.exitCode())));

        fs.gate().release();
        QVERIFY(first.waitForFinished(20000));
        ::kill(pid_t(second.processId()), SIGTERM);
        QVERIFY(second.waitForFinished(20000));
        fs.stop();
#endif
    }

    void lockFolderTakenByAnotherUser()
    {
        // Without a runtime folder the lock lives under the temporary
        // folder; someone else made our name there first.
        if (::geteuid() != 0)
            QSKIP("needs root to make a folder of another user");
        const QString tmp = qEnvironmentVariable("DORVANE_TEST_TMP") + QStringLiteral("/tmp");
        const QString taken = tmp + QStringLiteral("/dorvane-%1").arg(::getuid());
        QVERIFY(QDir().mkpath(taken));
        QVERIFY(::chown(QFile::encodeName(taken).constData(), 65534, 65534) == 0);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        env.insert(QStringLiteral("TMPDIR"), tmp);

        QProcess first;
        Reaper reapFirst{first};
        first.setProcessEnvironment(env);
        Start(first);
        QTRY_VERIFY_WITH_TIMEOUT(WindowUp(first), 30000);
        QProcess second;
        Reaper reapSecond{second};
        second.setProcessEnvironment(env);
        Start(second);
        QVERIFY2(second.waitForFinished(10000), "a second instance runs: the guard was off");
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);
        ::kill(pid_t(first.processId()), SIGTERM);
        QVERIFY(first.waitForFinished(10000));
    }

    void extremeStoredPosition()
    {
        // The ends of the 32-bit range: no overflow on the way (the
        // sanitizer build aborts on one), and the position goes back to
        // the store as the clamps left it.
        QVERIFY(WriteFile(StoreFile(), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Velmora_Danet\\Kiblor]\n"
                                       "\"Top\"=dword:7fffffff\n\"Left\"=dword:80000000\n"));
        QProcess p;
        Reaper reaper{p};
        Start(p);
        QTRY_VERIFY_WITH_TIMEOUT(WindowUp(p) || p.state() == QProcess::NotRunning, 30000);
        QCOMPARE(p.state(), QProcess::Running);
        ::kill(pid_t(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        const QByteArray text = ReadFile(StoreFile());
        // Far below: back above the desktop's bottom.
        const qsizetype top = text.indexOf("\"Top\"=dword:");
        QVERIFY(top >= 0);
        const qint32 topValue = qint32(text.mid(top + 12, 8).toUInt(nullptr, 16));
        QVERIFY2(topValue >= 0 && topValue < 100000, text.constData());
        // Far off to the left: the offscreen platform nudges a window that
        // stands left of the screen by its frame.
        const qsizetype at = text.indexOf("\"Left\"=dword:");
        QVERIFY(at >= 0);
        const qint32 left = qint32(text.mid(at + 13, 8).toUInt(nullptr, 16));
        QVERIFY2(left < -1000000, text.constData());
    }
};

int main(int argc, char** argv)
{
    testns::enterPrivateMountNamespace(argc, argv);
    QCoreApplication app(argc, argv);
    TestProcess test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_process.moc"
