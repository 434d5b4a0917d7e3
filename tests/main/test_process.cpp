// SPDX-License-Identifier: GPL-3.0-or-later
// The real executable: one instance only, and a signal closes it like its
// close box, saving the settings. Tests that need mounts run in a private
// mount namespace (as root): a read-only or full settings folder, and a
// network share that stops answering.
#include "tests/devmon/PrivateMountNamespace.h"
#include "tests/support/HangingShare.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>
#include <csignal>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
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

// The process handles SIGTERM: its window and settings are up by then.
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
        QTRY_VERIFY_WITH_TIMEOUT(CatchesSigterm(first), 30000);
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
        QTest::addColumn<int>("sig");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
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
        QTRY_VERIFY_WITH_TIMEOUT(CatchesSigterm(p), 30000);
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
        QTest::newRow("read-only, SIGTERM") << "read-only" << int(SIGTERM);
        QTest::newRow("read-only, SIGHUP") << "read-only" << int(SIGHUP);
        QTest::newRow("full, SIGINT") << "full" << int(SIGINT);
        QTest::newRow("full, SIGTERM") << "full" << int(SIGTERM);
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
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.start(Dorvane(), {});
        QVERIFY(p.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(CatchesSigterm(p), 30000);
        ::kill(pid_t(p.processId()), sig);
        QVERIFY2(p.waitForFinished(20000), "still running after the signal");
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY(p.exitCode() != 0);
        const QByteArray err = p.readAllStandardError();
        QVERIFY2(err.contains("Failed to set data for 'Auto launch'"), err.constData());
        QCOMPARE(ReadFile(StoreFile()), kStore);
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
        QTRY_VERIFY_WITH_TIMEOUT(CatchesSigterm(first) && fs.gate().calls.load() >= 1, 30000);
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
        QTRY_VERIFY_WITH_TIMEOUT(CatchesSigterm(second) || second.state() == QProcess::NotRunning, 30000);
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
        QTRY_VERIFY_WITH_TIMEOUT(CatchesSigterm(first), 30000);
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
        QTRY_VERIFY_WITH_TIMEOUT(CatchesSigterm(p) || p.state() == QProcess::NotRunning, 30000);
        QCOMPARE(p.state(), QProcess::Running);
        ::kill(pid_t(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        const QByteArray text = ReadFile(StoreFile());
        QVERIFY2(text.contains("\"Top\"=dword:7fffffff\n"), text.constData());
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
