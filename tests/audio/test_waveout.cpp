// SPDX-License-Identifier: GPL-3.0-or-later
// Wave-out volume against a real sound server (a private pulseaudio with a
// null sink in the test's own runtime folder), and without any device.
#include "platform/Audio.h"
#include "platform/linux/SoundPresence.h"
#include "platform/linux/WaveOutAlsa.h"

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
