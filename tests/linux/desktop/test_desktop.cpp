// SPDX-License-Identifier: GPL-3.0-or-later
// Desktop services: single-instance guard across processes, termination
// signals, the error box, platform choice, screen sizes and paths.
#include "tests/support/FakeErrorBox.h"
#include "platform/DataPaths.h"
#include "platform/Desktop.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// The folders the tests create lie under this one, and the children get their TMPDIR from it.
QString tmpRoot() { return qEnvironmentVariable("DORVANE_TEST_TMP"); }

// Child modes of this executable: "--hold NAME" takes the lock, says so
// and waits to be killed; "--try NAME" exits 0 when it gets the lock, 1 not;
// "--stuck saved|unsaved" gets stuck on the GUI thread at a termination,
// having noted the exit save (or not); "--stuck slow-save|hung-save" begins
// the save there, ending it after a second (or never), then gets stuck.
int childMain(const QString& mode, const QString& name, int argc, char** argv)
{
    if (mode == QLatin1String("--stuck")) {
        // Made here because main enters childMain before it creates any application object; this
        // mode needs an event loop but no display.
        QCoreApplication app(argc, argv);
        const bool saving = name.endsWith(QLatin1String("-save"));
        // Both flags are worked out now and captured by value. The slow save takes 1000 ms,
        // between the 300 and 3000 handed over below, while the hung one never reports an end.
        platform::InstallTerminationHandler([saving, slow = name == QLatin1String("slow-save")] {
            if (saving)
                platform::NoteExitSaveBegun();
            if (slow) {
                QThread::msleep(1000);
                platform::NoteExitSave(true);
            }
            // Never returns to the event loop, which is the stuck GUI thread the test wants.
            for (;;)
                QThread::sleep(1);
        }, 300, 3000);
        platform::SetTerminationDeadlineText(QStringLiteral("stopped, not saved"));
        if (name == QLatin1String("saved"))
            platform::NoteExitSave(true);
        // Said only once the handler is in place, so that the parent does not signal too early.
        // Stdout is a pipe here and fully buffered, hence the flush.
        std::printf("ready\n");
        std::fflush(stdout);
        return app.exec();
    }
    // Nothing releases the lock explicitly: it lasts as long as this process, so a "--try" child
    // gives it back by exiting.
    const bool got = platform::desktop().AcquireSingleInstance(name);
    if (mode == QLatin1String("--try"))
        return got ? 0 : 1;
    std::printf(got ? "held\n" : "busy\n");
    std::fflush(stdout);
    // pause() returns after a handled signal, so it is called again until the process is killed.
    for (;;)
        ::pause();
}

// Without XDG_RUNTIME_DIR the lock has to go to the private folder under TMPDIR, which is kept
// inside the test's own root.
QProcessEnvironment childEnv(bool withRuntimeDir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!withRuntimeDir) {
        env.remove("XDG_RUNTIME_DIR");
        env.insert("TMPDIR", tmpRoot() + "/tmp");
    }
    return env;
}

// Gives 0 when the child got the lock and 1 when it was taken. A child that does not start or
// finish in time gives -1, which matches neither expectation.
int tryLock(const QString& name, bool withRuntimeDir = true)
{
    QProcess p;
    p.setProcessEnvironment(childEnv(withRuntimeDir));
    p.start(QCoreApplication::applicationFilePath(), {"--try", name});
    if (!p.waitForFinished(10000))
        return -1;
    return p.exitCode();
}

} // namespace

// The guard and the stuck-termination tests start this same executable again in a child mode and
// judge it by its output and exit code, because locks and process exits can only be seen from
// another process. The remaining tests call the platform functions in this process, under the
// QApplication made in main. Handlers and environment variables are process-wide, so tests put
// them back; the termination of error boxes cannot be undone, which fixes the place of the last
// test.
class TestDesktop : public QObject {
    Q_OBJECT

private slots:
    void singleInstanceAcrossProcesses_data()
    {
        QTest::addColumn<bool>("withRuntimeDir");
        QTest::newRow("XDG_RUNTIME_DIR") << true;
        QTest::newRow("private folder in /tmp") << false;
    }

    void singleInstanceAcrossProcesses()
    {
        QFETCH(bool, withRuntimeDir);
        // The child is given this folder as TMPDIR, so it has to exist first.
        QDir().mkpath(tmpRoot() + "/tmp");
        const QString name = QStringLiteral("My Application");

        QProcess holder;
        holder.setProcessEnvironment(childEnv(withRuntimeDir));
        holder.start(QCoreApplication::applicationFilePath(), {"--hold", name});
        // Trying the lock before the holder has reported would be a race.
        QVERIFY(holder.waitForReadyRead(10000));
        QCOMPARE(holder.readLine(), QByteArray("held\n"));

        QCOMPARE(tryLock(name, withRuntimeDir), 1);
        // A different name is free while the first is held, so the lock is per name and not per
        // user.
        QCOMPARE(tryLock(QStringLiteral("Another name"), withRuntimeDir), 0);

        // SIGKILL: no clean-up code runs, the kernel drops the lock.
        ::kill(pid_t(holder.processId()), SIGKILL);
        // Waits until the holder is really gone, as its descriptors close only then.
        QVERIFY(holder.waitForFinished(10000));
        QCOMPARE(tryLock(name, withRuntimeDir), 0);

        if (!withRuntimeDir) {
            const QString folder = tmpRoot() + QStringLiteral("/tmp/dorvane-%1").arg(::getuid());
            // lstat does not follow links, so a symlink in place of the folder would show its own
            // mode and fail the check for 0700.
            struct stat st;
            QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &st), 0);
            QCOMPARE(int(st.st_mode & 0777), 0700);
            // The file stays behind after both processes have ended, and the last try got the lock
            // with it present: what counts is the lock on it, not its existence.
            QVERIFY(QFileInfo::exists(folder + "/My Application.lock"));
        }
    }

    void lockInThisProcess()
    {
        const QString name = QStringLiteral("In process");
        // Held from here until the test program ends, so later tests need other names.
        QVERIFY(platform::desktop().AcquireSingleInstance(name));
        QVERIFY(platform::desktop().AcquireSingleInstance(name));     // already ours
        QCOMPARE(tryLock(name), 1);
        // The lock file descriptor is not inherited by children.
        QCOMPARE(tryLock(QStringLiteral("free")), 0);
    }

    void plantedSymlinkIsNotUsed()
    {
        const QString tmp = tmpRoot() + "/tmp-symlink";
        const QString target = tmpRoot() + "/elsewhere";
        QDir().mkpath(tmp);
        QDir().mkpath(target);
        // The link takes exactly the name of the per-user folder. QFile::link fails when the name
        // exists, so the root must be fresh for each run.
        QVERIFY(QFile::link(target, tmp + QStringLiteral("/dorvane-%1").arg(::getuid())));

        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("XDG_RUNTIME_DIR");
        env.insert("TMPDIR", tmp);
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(), {"--try", "My Application"});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);                     // runs, without a guard
        // An empty target shows that no lock file was created through the link.
        QVERIFY(QDir(target).isEmpty());
    }

    void terminationSignalsRunOnGuiThread()
    {
        int calls = 0;
        bool onGuiThread = true;
        // The lambda refers to locals of this test, which is why an empty handler replaces it
        // before the function returns.
        platform::InstallTerminationHandler([&] {
            ++calls;
            onGuiThread = onGuiThread && QThread::currentThread() == qApp->thread();
        });
        for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
            const int before = calls;
            // Raised from another thread, as a signal may arrive anywhere.
            std::thread([sig] { ::kill(::getpid(), sig); }).join();
            // The waiting macro runs the event loop, without which the handler could not get its
            // turn on this thread.
            QTRY_COMPARE(calls, before + 1);
        }
        QVERIFY(onGuiThread);
        platform::InstallTerminationHandler([] {});
    }

    void stuckAfterTerminationEndsOnItsOwn_data()
    {
        QTest::addColumn<QString>("save");
        QTest::addColumn<int>("status");
        QTest::newRow("saved") << "saved" << 0;
        QTest::newRow("not saved") << "unsaved" << 1;
        // A save that outlasts the deadline (syncs on a busy disk) ends;
        // one that never ends does not hold the process for ever.
        QTest::newRow("save past the deadline") << "slow-save" << 0;
        QTest::newRow("save that hangs") << "hung-save" << 1;
    }

    void stuckAfterTerminationEndsOnItsOwn()
    {
        // A GUI thread that never comes back from the termination (a server
        // round trip that hangs, say) does not keep the process alive.
        QFETCH(QString, save);
        QFETCH(int, status);
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), {"--stuck", save});
        QVERIFY(p.waitForStarted());
        // Also stops waiting when the child dies early; the comparison with "ready" then fails at
        // once instead of after 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(p.canReadLine() || p.state() != QProcess::Running, 20000);
        QCOMPARE(p.readLine(), QByteArray("ready\n"));
        ::kill(pid_t(p.processId()), SIGTERM);
        // The child is killed if it overstays, so that a failure leaves no process behind; the
        // verdict is taken before that.
        const bool ended = p.waitForFinished(20000);
        if (!ended)
            p.kill();
        QVERIFY2(ended, "still running after the signal");
        // The process must end by exiting with a status of its own, not by dying from the signal.
        // Status 0 stands for a finished save and 1 for none, and the deadline text appears on
        // stderr only with 1.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), status);
        QCOMPARE(p.readAllStandardError().contains("dorvane: stopped, not saved\n"), status != 0);
    }

    void errorBoxHandlerAndBox()
    {
        FakeErrorBox fake;
        platform::ShowErrorBox("captured");
        QCOMPARE(fake.shown, QStringList{"captured"});

        // With no handler set, the next call shows a real message box.
        platform::setErrorBox(nullptr);
        QApplication::setApplicationDisplayName("Kiblor");
        QString title, text;
        // Starts as the opposite of what is expected, so the check fails if the timer never finds
        // a box.
        Qt::TextFormat format = Qt::RichText;
        bool modal = false;
        // ShowErrorBox blocks in the box's own event loop, and this timer fires inside it. It
        // copies the properties out while the box exists, then accepts it; otherwise the test
        // would hang.
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                title = box->windowTitle();
                text = box->text();
                format = box->textFormat();
                modal = box->isModal();
                box->accept();
            }
        });
        platform::ShowErrorBox("<b>Invalid data type for 'Left'</b>");
        // Still one entry: the fake was not asked a second time.
        QVERIFY(fake.shown.size() == 1);
        QVERIFY(modal);
        QCOMPARE(title, QStringLiteral("Kiblor"));
        QCOMPARE(text, QStringLiteral("<b>Invalid data type for 'Left'</b>"));
        // Plain text makes the tags in the message appear as typed instead of being read as
        // markup.
        QCOMPARE(format, Qt::PlainText);
    }

    void prepareGuiPlatform_data()
    {
        QTest::addColumn<QByteArray>("wayland");
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<QByteArray>("userChoice");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("wayland with XWayland") << QByteArray("wayland-0") << QByteArray(":0") << QByteArray() << QByteArray("xcb");
        QTest::newRow("user's choice kept") << QByteArray("wayland-0") << QByteArray(":0") << QByteArray("wayland") << QByteArray("wayland");
        QTest::newRow("wayland only") << QByteArray("wayland-0") << QByteArray() << QByteArray() << QByteArray("wayland");
        // An empty expectation means that the variable is left unset and Qt chooses by itself.
        QTest::newRow("X11 session") << QByteArray() << QByteArray(":0") << QByteArray() << QByteArray();
    }

    void prepareGuiPlatform()
    {
        QFETCH(QByteArray, wayland);
        QFETCH(QByteArray, display);
        QFETCH(QByteArray, userChoice);
        QFETCH(QByteArray, expected);
        const QByteArray saved[3] = {qgetenv("WAYLAND_DISPLAY"), qgetenv("DISPLAY"), qgetenv("QT_QPA_PLATFORM")};
        // An empty value stands for an unset variable, both in the rows and when the saved values
        // are put back.
        auto set = [](const char* var, const QByteArray& v) { v.isEmpty() ? qunsetenv(var) : qputenv(var, v); };
        set("WAYLAND_DISPLAY", wayland);
        set("DISPLAY", display);
        set("QT_QPA_PLATFORM", userChoice);
        platform::desktop().PrepareGuiPlatform();
        // The result is kept and the environment restored before the comparison, because a failing
        // QCOMPARE returns at once.
        const QByteArray got = qgetenv("QT_QPA_PLATFORM");
        set("WAYLAND_DISPLAY", saved[0]);
        set("DISPLAY", saved[1]);
        set("QT_QPA_PLATFORM", saved[2]);
        QCOMPARE(got, expected);
    }

    void screensAndPaths()
    {
        const QScreen* primary = QGuiApplication::primaryScreen();
        QVERIFY(primary);
        QCOMPARE(platform::PrimaryScreenSize(), primary->size());
        QCOMPARE(platform::VirtualDesktopSize(), primary->virtualGeometry().size());
        QVERIFY(!platform::PrimaryScreenSize().isEmpty());

        // /proc/self/exe is a link to the running program, so it is resolved before comparing.
        QCOMPARE(platform::dataPaths().ExecutablePath(), QFileInfo("/proc/self/exe").canonicalFilePath());
    }

    void boxesEndAtATermination()
    {
        // No one answers a box once a termination came: the one up ends,
        // its text on stderr, and no other is shown. Last: it stays so.
        platform::setErrorBox(nullptr);
        bool wasUp = false;
        // Fires inside the blocking ShowErrorBox call further down, where it notes that the box
        // was up and then ends it.
        QTimer::singleShot(0, [&] {
            wasUp = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
            platform::EndErrorBoxes();
        });
        // Closes the box after 20 seconds if the termination does not, so a failure shows as a
        // failed check and not as a hang. A single-shot timer is inactive once it has fired, which
        // is what the check relies on.
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->done(0);
        });
        guard.start(20000);
        platform::ShowErrorBox(QStringLiteral("up"));
        QVERIFY(guard.isActive());              // ended by the termination, not by the guard
        QVERIFY(wasUp);
        FakeErrorBox fake;                      // not even a test's box is asked now
        platform::ShowErrorBox(QStringLiteral("after"));
        QVERIFY(fake.shown.isEmpty());
    }
};

// Exactly two arguments select a child mode, so a test run must not be given just two. The branch
// comes before QApplication, as children work without a display and "--stuck" makes its own
// application object.
int main(int argc, char** argv)
{
    if (argc == 3)
        return childMain(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]), argc, argv);
    QApplication app(argc, argv);
    TestDesktop t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_desktop.moc"
