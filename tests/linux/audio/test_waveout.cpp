// SPDX-License-Identifier: GPL-3.0-or-later
// Wave-out volume against a real sound server (a private pulseaudio with a
// null sink in the test's own runtime folder), and without any device.
#include "platform/Audio.h"
#include "platform/linux/SoundPresence.h"
#include "platform/linux/SoundWatch.h"
#include "platform/linux/WaveOutAlsa.h"
#include "platform/linux/WaveOutPulse.h"

#include <QtTest>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <cstdio>
#include <unistd.h>

namespace {

// Runs f with stderr sent to a file and returns what was written there.
QByteArray stderrOf(const std::function<void()>& f)
{
    QTemporaryFile capture;
    if (!capture.open())
        qFatal("no temporary file");
    std::fflush(stderr);
    const int saved = dup(2);
    dup2(capture.handle(), 2);
    f();
    std::fflush(stderr);
    dup2(saved, 2);
    ::close(saved);
    capture.seek(0);
    return capture.readAll();
}

QString run(const QString& program, const QStringList& args, bool* ok = nullptr)
{
    QProcess p;
    p.start(program, args);
    const bool done = p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (ok)
        *ok = done;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// "front-left: 65500 /  100% / ..." -> the raw values of every channel.
QList<int> sinkVolume()
{
    const QString text = run("pactl", {"get-sink-volume", "@DEFAULT_SINK@"});
    QList<int> values;
    static const QRegularExpression re(R"(:\s*(\d+)\s*/)");
    for (auto it = re.globalMatch(text); it.hasNext();)
        values.append(it.next().captured(1).toInt());
    return values;
}

quint32 both(quint32 v) { return v | v << 16; }

} // namespace

class TestWaveOut : public QObject {
    Q_OBJECT

    QProcess server;
    QString skipReason;

    bool startServer()
    {
        if (QStandardPaths::findExecutable("pulseaudio").isEmpty() || QStandardPaths::findExecutable("pactl").isEmpty()) {
            skipReason = "pulseaudio or pactl is not installed";
            return false;
        }
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.start("pulseaudio", {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm",
                                    "--log-level=error", "--load=module-null-sink",
                                    "--load=module-native-protocol-unix"});
        if (!server.waitForStarted(5000)) {
            skipReason = "pulseaudio does not start: " + server.errorString();
            return false;
        }
        for (int i = 0; i < 100; ++i) {
            bool ok = false;
            run("pactl", {"info"}, &ok);
            if (ok && !sinkVolume().isEmpty())
                return true;
            if (server.state() != QProcess::Running)
                break;
            QTest::qWait(100);
        }
        skipReason = "the sound server did not come up";
        stopServer();
        return false;
    }

    void stopServer()
    {
        if (server.state() == QProcess::NotRunning)
            return;
        server.terminate();
        if (!server.waitForFinished(5000)) {
            server.kill();
            server.waitForFinished(5000);
        }
    }

private slots:
    void initTestCase()
    {
        // Only the test's own server, never the session's.
        for (const char* v : {"PULSE_SERVER", "PULSE_RUNTIME_PATH", "ALSA_CONFIG_PATH"})
            qunsetenv(v);
        // Send the default device to the server explicitly, beside the
        // system's own rule that does so when a server runs.
        QFile rc(QDir::homePath() + "/.asoundrc");
        QVERIFY(rc.open(QIODevice::WriteOnly));
        rc.write("pcm.!default { type pulse }\nctl.!default { type pulse }\n");
    }

    void cleanupTestCase() { stopServer(); }

    // Before any server runs: every call fails, without a word on stderr.
    void noDeviceFailsQuietly_data()
    {
        QTest::addColumn<QByteArray>("device");
        QTest::newRow("no such card") << QByteArray("hw:97");
        QTest::newRow("no sound server") << QByteArray("default");
    }

    void noDeviceFailsQuietly()
    {
        QFETCH(QByteArray, device);
        const auto out = platform::makeAlsaWaveOut(device.constData());
        quint32 level = 0x12345678;
        bool got = true, set = true;
        const QByteArray noise = stderrOf([&] {
            got = out->GetVolume(&level);
            set = out->SetVolume(both(65500));
            got = got || out->GetVolume(&level);
        });
        QVERIFY(!got);
        QVERIFY(!set);
        QCOMPARE(level, 0x12345678u);
        QCOMPARE(noise, QByteArray());
    }

    // What counts as a device that may answer, without opening a mixer.
    void presence_data()
    {
        QTest::addColumn<QStringList>("files");   // made under a fresh folder
        QTest::addColumn<bool>("pulseServer");
        QTest::addColumn<bool>("present");
        QTest::newRow("nothing") << QStringList() << false << false;
        QTest::newRow("empty /dev/snd") << QStringList{"dev/snd/"} << false << false;
        QTest::newRow("sequencer and timer only") << QStringList{"dev/snd/seq", "dev/snd/timer"} << false << false;
        QTest::newRow("a card") << QStringList{"dev/snd/timer", "dev/snd/controlC1", "dev/snd/pcmC1D0p"} << false << true;
        QTest::newRow("sound server socket") << QStringList{"run/pulse/native"} << false << true;
        QTest::newRow("pipewire socket") << QStringList{"run/pipewire-0"} << false << true;
        QTest::newRow("server named") << QStringList() << true << true;
        QTest::newRow("user configuration") << QStringList{"home/.asoundrc"} << false << true;
        QTest::newRow("system configuration") << QStringList{"etc/asound.conf"} << false << true;
        QTest::newRow("other runtime files") << QStringList{"run/pulse/pid", "run/bus"} << false << false;
    }

    void presence()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, pulseServer);
        QFETCH(bool, present);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QDir(dir.path()).mkpath("run");
        QDir(dir.path()).mkpath("home");
        for (const QString& f : files) {
            const QString path = dir.filePath(f);
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            if (!f.endsWith('/')) {
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
            }
        }
        const QByteArray devSnd = QFile::encodeName(dir.filePath("dev/snd"));
        const QByteArray run = QFile::encodeName(dir.filePath("run"));
        const QByteArray home = QFile::encodeName(dir.filePath("home"));
        const QByteArray etc = QFile::encodeName(dir.filePath("etc/asound.conf"));
        platform::SoundPlaces places;
        places.devSnd = devSnd.constData();
        places.runtimeDir = run.constData();
        places.home = home.constData();
        places.pulseServer = pulseServer ? "unix:/nowhere" : nullptr;
        places.systemConfig = etc.constData();
        QCOMPARE(platform::soundDevicePresent(places), present);
    }

    // Which changes wake a caller that waits for a device: only the entries
    // that announce one, also in folders that did not exist at the start.
    void watchedPlaces_data()
    {
        QTest::addColumn<QStringList>("before");   // made before the watch starts
        QTest::addColumn<QStringList>("after");    // made while it waits
        QTest::addColumn<bool>("changed");
        QTest::newRow("card") << QStringList{"dev/snd/"} << QStringList{"dev/snd/controlC0"} << true;
        QTest::newRow("card, /dev/snd made later") << QStringList{"dev/"} << QStringList{"dev/snd/", "dev/snd/controlC2"} << true;
        QTest::newRow("sequencer only") << QStringList{"dev/snd/"} << QStringList{"dev/snd/seq"} << false;
        QTest::newRow("pulse socket") << QStringList{"run/pulse/"} << QStringList{"run/pulse/native"} << true;
        QTest::newRow("pulse folder made later") << QStringList() << QStringList{"run/pulse/"} << true;
        QTest::newRow("pulse pid file") << QStringList{"run/pulse/"} << QStringList{"run/pulse/pid"} << false;
        QTest::newRow("pipewire socket") << QStringList() << QStringList{"run/pipewire-0"} << true;
        QTest::newRow("user configuration") << QStringList() << QStringList{"home/.asoundrc"} << true;
        QTest::newRow("other home file") << QStringList() << QStringList{"home/.bashrc", "run/bus"} << false;
        QTest::newRow("system configuration") << QStringList() << QStringList{"etc/asound.conf"} << true;
        QTest::newRow("named server's socket") << QStringList{"srv/"} << QStringList{"srv/socket"} << true;
        QTest::newRow("beside the named socket") << QStringList{"srv/"} << QStringList{"srv/other"} << false;
    }

    void watchedPlaces()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(bool, changed);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        auto make = [&](const QStringList& files) {
            for (const QString& f : files) {
                const QString path = dir.filePath(f);
                QDir().mkpath(f.endsWith('/') ? path : QFileInfo(path).path());
                if (!f.endsWith('/')) {
                    QFile file(path);
                    file.open(QIODevice::WriteOnly);
                }
            }
        };
        make({"run/", "home/", "etc/"});
        make(before);
        const QByteArray devSnd = QFile::encodeName(dir.filePath("dev/snd"));
        const QByteArray run = QFile::encodeName(dir.filePath("run"));
        const QByteArray home = QFile::encodeName(dir.filePath("home"));
        const QByteArray etc = QFile::encodeName(dir.filePath("etc/asound.conf"));
        const QByteArray server = "unix:" + QFile::encodeName(dir.filePath("srv/socket")) + " tcp:elsewhere";
        platform::SoundPlaces places;
        places.devSnd = devSnd.constData();
        places.runtimeDir = run.constData();
        places.home = home.constData();
        places.systemConfig = etc.constData();
        places.pulseServer = server.constData();
        platform::SoundWatch watch(places);
        QCOMPARE(watch.descriptor(), -1);   // nothing watched before it is asked
        QVERIFY(watch.changed());           // the first call: try once
        QVERIFY(watch.descriptor() >= 0);
        QVERIFY(!watch.changed());
        make(after);
        QCOMPARE(watch.changed(), changed);
        QVERIFY(!watch.changed());   // told once
    }

    // The server's scale ends at 0x10000: full reads 100, and what a row
    // writes reads back as the same row position, never one below.
    void pulseLevels()
    {
        QCOMPARE(platform::pulseToLevel(0x10000), 65535u);
        QCOMPARE(platform::pulseToLevel(0x18000), 65535u);   // above 100 %
        QCOMPARE(platform::pulseToLevel(0), 0u);
        QCOMPARE(platform::levelToPulse(0), 0u);
        QCOMPARE(platform::levelToPulse(65535), 0x10000u);
        for (quint32 step = 0; step <= 100; ++step) {
            const quint32 level = step * 655;
            const quint32 back = platform::pulseToLevel(platform::levelToPulse(level));
            QVERIFY2(back >= level && back / 655 == step, qPrintable(QString::number(step)));
        }
    }

    void setAndReadBack()
    {
        if (!startServer())
            QSKIP(qPrintable(skipReason));

        QVERIFY(platform::waveOutSetVolume(0, 100 * 42926735u));    // 65500 in both channels
        quint32 level = 0;
        QVERIFY(platform::waveOutGetVolume(0, &level));
        QVERIFY2((level & 0xFFFF) >= 65500 && (level >> 16) >= 65500, qPrintable(QString::number(level, 16)));
        QCOMPARE(qMax(level & 0xFFFF, level >> 16) / 655, 100u);
        for (int v : sinkVolume())
            QVERIFY2(v >= 65500 && v <= 65536, qPrintable(QString::number(v)));

        // Balance: each channel on its own, and a read never below a write.
        QVERIFY(platform::waveOutSetVolume(0, 0x80004000u));
        QVERIFY(platform::waveOutGetVolume(0, &level));
        QVERIFY((level & 0xFFFF) >= 0x4000 && (level & 0xFFFF) < 0x4000 + 655);
        QVERIFY((level >> 16) >= 0x8000 && (level >> 16) < 0x8000 + 655);
        const QList<int> channels = sinkVolume();
        QCOMPARE(channels.size(), 2);
        QVERIFY(channels[0] < channels[1]);

        QVERIFY(platform::waveOutSetVolume(0, 0));
        QVERIFY(platform::waveOutGetVolume(0, &level));
        QCOMPARE(level, 0u);

        QVERIFY(!platform::waveOutGetVolume(1, &level));
        QVERIFY(!platform::waveOutSetVolume(1, 0));
    }

    // The mixer stays open: a change made elsewhere must show in the next read.
    void followsChangesMadeElsewhere()
    {
        if (server.state() != QProcess::Running)
            QSKIP(qPrintable(skipReason.isEmpty() ? QString("no sound server") : skipReason));
        bool ok = false;
        run("pactl", {"set-sink-volume", "@DEFAULT_SINK@", "50%"}, &ok);
        QVERIFY(ok);
        quint32 level = 0;
        QTRY_VERIFY_WITH_TIMEOUT(platform::waveOutGetVolume(0, &level) && (level & 0xFFFF) / 655 == 50, 3000);
        QCOMPARE((level >> 16) / 655, 50u);
    }

    // The server goes away and comes back: the open mixer is dropped and
    // the next call opens a new one.
    void reopensAfterServerRestart()
    {
        if (server.state() != QProcess::Running)
            QSKIP(qPrintable(skipReason.isEmpty() ? QString("no sound server") : skipReason));
        quint32 level = 0;
        QVERIFY(platform::waveOutGetVolume(0, &level));
        stopServer();
        // The mixer may answer once more before it sees the server gone:
        // within the time, a query fails, and says nothing on stderr.
        bool failed = false;
        auto failsQuietly = [&] {
            const QByteArray noise = stderrOf([&] { failed = !platform::waveOutGetVolume(0, &level); });
            return failed && noise.isEmpty();
        };
        QTRY_VERIFY_WITH_TIMEOUT(failsQuietly(), 3000);
        if (!startServer())
            QSKIP(qPrintable(skipReason));
        // A fresh null sink starts at full volume.
        QTRY_VERIFY_WITH_TIMEOUT(platform::waveOutGetVolume(0, &level), 3000);
        QCOMPARE(level, 0xFFFFFFFFu);
    }
};

QTEST_GUILESS_MAIN(TestWaveOut)
#include "test_waveout.moc"
