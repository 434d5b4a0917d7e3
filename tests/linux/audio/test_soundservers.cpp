// SPDX-License-Identifier: GPL-3.0-or-later
// The volume rows' level against a real server, on each way a desktop
// routes ALSA's default device: PulseAudio or PipeWire (chosen by
// DORVANE_SOUND_SERVER), one server per run, restarted where a check needs it.
#include "SoundLab.h"

#include "main/Principal.h"
#include "measure/DisplayBits.h"
#include "platform/Audio.h"
#include "platform/linux/SoundPresence.h"
#include "platform/linux/WaveOutSystem.h"
#include "tests/support/TestWindow.h"

#include <QTemporaryDir>
#include <QtTest>
#include <QTimer>

namespace {

struct Route {
    QString asoundrc;        // the user's ALSA configuration
    QString alsaConfig;      // ALSA's top configuration instead of the system's, or empty
    bool pulseSeen = true;   // false: the program finds no pulse server and goes through ALSA
};

// The row position a status pass would show, or -1 when the read fails.
int position(platform::WaveOut& out)
{
    quint32 level = 0;
    if (!out.GetVolume(&level))
        return -1;
    return int(qMax(level & 0xFFFFu, level >> 16) / 655);
}

quint32 both(quint32 v) { return v | v << 16; }

// A raw server value that a row at this position wrote: never below, and
// below the next step.
bool isStep(const QList<int>& channels, int step)
{
    if (channels.isEmpty())
        return false;
    for (int v : channels)
        if (v * 65535LL / 65536 < step * 655 || v * 65535LL / 65536 >= (step + 1) * 655)
            return false;
    return true;
}

// The folder holding pipewire-alsa's files: "" when it is installed, else
// where scripts/deps.sh unpacked it; null when neither.
QString pipewireAlsaRoot()
{
    const QString lib = "/usr/lib/" DORVANE_MULTIARCH "/alsa-lib/libasound_module_ctl_pipewire.so";
    const QString conf = "/usr/share/alsa/alsa.conf.d/99-pipewire-default.conf";
    for (const QString& root : {QString(""), qEnvironmentVariable("DORVANE_PIPEWIRE_ALSA_ROOT")})
        if ((root.isEmpty() || root.startsWith('/')) && QFile::exists(root + lib) && QFile::exists(root + conf))
            return root;
    return {};
}

// A machine whose ALSA knows pipewire-alsa's route only: the system's top
// configuration with pipewire-alsa's two files for the configuration
// folders, so that no other package's hook (the Pulse plugin's, when a pulse
// server runs) takes the default device. The plugins come from the root.
bool writePipewireAlsaConfig(const QString& root, const QString& path, QString* asoundrc)
{
    QFile system("/usr/share/alsa/alsa.conf");
    if (!system.open(QIODevice::ReadOnly))
        return false;
    QString text = QString::fromUtf8(system.readAll());
    const QString confd = root + "/usr/share/alsa/alsa.conf.d/";
    const QString files = "\"" + confd + "50-pipewire.conf\"\n\t\t\t\"" + confd + "99-pipewire-default.conf\"";
    for (const char* folder : {"\"/var/lib/alsa/conf.d\"", "\"/usr/etc/alsa/conf.d\""})
        text.remove(QString::fromLatin1(folder));
    if (!text.contains("\"/etc/alsa/conf.d\""))
        return false;
    text.replace("\"/etc/alsa/conf.d\"", files);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(text.toUtf8());
    const QString libs = root + "/usr/lib/" DORVANE_MULTIARCH "/alsa-lib/";
    *asoundrc = "pcm_type.pipewire { lib \"" + libs + "libasound_module_pcm_pipewire.so\" }\n"
                "ctl_type.pipewire { lib \"" + libs + "libasound_module_ctl_pipewire.so\" }\n";
    return true;
}

} // namespace

Q_DECLARE_METATYPE(Route)

class TestSoundServers : public QObject {
    Q_OBJECT

    std::unique_ptr<SoundLab> lab;
    QString skipReason;
    QByteArray hidden;   // a pulse runtime folder with no socket in it

    std::unique_ptr<platform::WaveOut> open(const Route& route, const QByteArray& pulseRuntime = {})
    {
        QFile rc(QDir::homePath() + "/.asoundrc");
        if (!rc.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("no .asoundrc");
        rc.write(route.asoundrc.toUtf8());
        rc.close();
        if (route.alsaConfig.isEmpty())
            qunsetenv("ALSA_CONFIG_PATH");
        else
            qputenv("ALSA_CONFIG_PATH", QFile::encodeName(route.alsaConfig));
        platform::SoundPlaces places = platform::SoundPlaces::fromEnvironment();
        if (!route.pulseSeen)
            places.pulseRuntime = hidden.constData();
        if (!pulseRuntime.isEmpty())
            places.pulseRuntime = pulseRuntime.constData();
        return platform::makeSystemWaveOut(places);
    }

    bool restart()
    {
        lab->stop();
        return lab->start();
    }

private slots:
    void initTestCase()
    {
        // Only the test's own servers, never the session's.
        for (const char* v : {"PULSE_SERVER", "PULSE_RUNTIME_PATH", "PIPEWIRE_REMOTE", "PIPEWIRE_RUNTIME_DIR", "ALSA_CONFIG_PATH"})
            qunsetenv(v);
        const QByteArray server = qgetenv("DORVANE_SOUND_SERVER");
        lab = std::make_unique<SoundLab>(server == "pipewire" ? SoundLab::PipeWire : SoundLab::PulseAudio);
        hidden = QFile::encodeName(QDir::tempPath()) + "/dorvane-no-pulse-here";
        skipReason = lab->missing();
        // Installed but not starting is a fault to see, not a skip.
        if (skipReason.isEmpty() && !lab->start())
            QFAIL(qPrintable(lab->name() + ": " + lab->error()));
    }

    void cleanupTestCase() { lab.reset(); }

    void init()
    {
        if (!skipReason.isEmpty())
            QSKIP(qPrintable(skipReason));
        // A server that died in an earlier case (on a loaded machine) would
        // fail every case after it: say so, and start them anew.
        if (const QString why = lab->gone(); !why.isEmpty()) {
            qWarning("%s", qPrintable(why));
            QVERIFY2(restart(), qPrintable(lab->error()));
        }
    }

    // What the servers were doing when a case failed.
    void cleanup()
    {
        if (QTest::currentTestFailed() && lab)
            qWarning("%s", qPrintable(lab->gone().isEmpty() ? "every server process still runs" + SoundLab::logTails()
                                                            : lab->gone()));
    }

    void routes_data()
    {
        QTest::addColumn<Route>("route");
        const QString pulse = "pcm.!default { type pulse }\nctl.!default { type pulse }\n";
        if (lab->name() == "PulseAudio") {
            QTest::newRow("ALSA pulse plugin to PulseAudio") << Route{pulse, {}, true};
            return;
        }
        QTest::newRow("ALSA pulse plugin to pipewire-pulse") << Route{pulse, {}, true};
        const QString root = pipewireAlsaRoot();
        const QString config = QDir::tempPath() + "/dorvane-pipewire-alsa.conf";
        QString asoundrc;
        if (root.isNull() || !writePipewireAlsaConfig(root, config, &asoundrc)) {
            qWarning("pipewire-alsa is neither installed nor unpacked (scripts/deps.sh test): its routes are left out");
            return;
        }
        QTest::newRow("pipewire-alsa, pulse server running") << Route{asoundrc, config, true};
        QTest::newRow("pipewire-alsa alone") << Route{asoundrc, config, false};
    }

    // Started before any output exists: the first sink is followed once it
    // comes, and so is a change of its level.
    void lateSink_data() { routes_data(); }
    void lateSink()
    {
        QFETCH(Route, route);
        QVERIFY(lab->removeSinks());
        const auto out = open(route);
        quint32 level = 0x12345678;
        out->GetVolume(&level);   // whatever the server's stand-in output says, it must not stick
        QVERIFY(lab->addSinks(40, 80));
        QTRY_COMPARE_WITH_TIMEOUT(position(*out), 40, 10000);
        QVERIFY(lab->pactl({"set-sink-volume", "a", "65%"}));
        QTRY_COMPARE_WITH_TIMEOUT(position(*out), 65, 10000);
    }

    // The default output changes both ways; the row follows, and a drag
    // lands on the output that is the default now.
    void defaultSwitch_data() { routes_data(); }
    void defaultSwitch()
    {
        QFETCH(Route, route);
        QVERIFY(lab->removeSinks());
        QVERIFY(lab->addSinks(40, 80));
        const auto out = open(route);
        QTRY_COMPARE_WITH_TIMEOUT(position(*out), 40, 10000);
        QVERIFY(lab->pactl({"set-default-sink", "b"}));
        QTRY_COMPARE_WITH_TIMEOUT(position(*out), 80, 10000);
        QVERIFY(out->SetVolume(both(55 * 655)));
        QTRY_VERIFY_WITH_TIMEOUT(isStep(lab->volume("b"), 55), 10000);
        QVERIFY(isStep(lab->volume("a"), 40));
        QVERIFY(lab->pactl({"set-default-sink", "a"}));
        QTRY_COMPARE_WITH_TIMEOUT(position(*out), 40, 10000);
        QVERIFY(out->SetVolume(both(45 * 655)));
        QTRY_VERIFY_WITH_TIMEOUT(isStep(lab->volume("a"), 45), 10000);
        QVERIFY(isStep(lab->volume("b"), 55));
        QCOMPARE(position(*out), 45);
    }

    // The server goes away and comes back with its sinks: the row shows the
    // real level again, and a drag sets it. (The waits are generous for a
    // loaded machine; how soon it happens is for the benchmarks.)
    void restartThenDrag_data() { routes_data(); }
    void restartThenDrag()
    {
        QFETCH(Route, route);
        QVERIFY(lab->removeSinks());
        QVERIFY(lab->addSinks(40, 80));
        const auto out = open(route);
        QTRY_COMPARE_WITH_TIMEOUT(position(*out), 40, 10000);
        QVERIFY2(restart(), qPrintable(lab->error()));
        QVERIFY(lab->addSinks(30, 80));
        QTRY_COMPARE_WITH_TIMEOUT(position(*out), 30, 10000);
        QVERIFY(out->SetVolume(both(25 * 655)));
        QTRY_VERIFY_WITH_TIMEOUT(isStep(lab->volume("a"), 25), 10000);
        QCOMPARE(position(*out), 25);
    }

    // The mixer went through ALSA's Pulse plugin before the program saw a
    // pulse server (its socket appears here by a link to the real one):
    // once it does, the row follows the server's default output, which the
    // plugin, fixed on the output it opened, would not.
    void serverSeenAfterMixer()
    {
        QVERIFY(lab->removeSinks());
        QVERIFY(lab->addSinks(40, 80));
        QTemporaryDir late;
        const QByteArray folder = QFile::encodeName(late.path());
        const auto out = open(Route{"pcm.!default { type pulse }\nctl.!default { type pulse }\n", {}, true}, folder);
        QTRY_COMPARE_WITH_TIMEOUT(position(*out), 40, 10000);
        QVERIFY(lab->pactl({"set-default-sink", "b"}));
        QVERIFY(lab->waitFor([&] { return lab->defaultSink() == "b"; }, 10000));
        QVERIFY(QFile::link(qEnvironmentVariable("XDG_RUNTIME_DIR") + "/pulse/native", late.filePath("native")));
        QTRY_COMPARE_WITH_TIMEOUT(position(*out), 80, 10000);
        QVERIFY(out->SetVolume(both(55 * 655)));
        QTRY_VERIFY_WITH_TIMEOUT(isStep(lab->volume("b"), 55), 10000);
        QVERIFY(isStep(lab->volume("a"), 40));
    }

    // A server that stops answering (SIGSTOP): the window's passes and a
    // drag go on without waiting for it, and so does a program started
    // meanwhile; the drag lands once the server runs again.
    void stoppedServer_data() { routes_data(); }
    void stoppedServer()
    {
        QFETCH(Route, route);
        QVERIFY(lab->removeSinks());
        QVERIFY(lab->addSinks(40, 80));
        const auto out = open(route);
        QTRY_COMPARE_WITH_TIMEOUT(position(*out), 40, 10000);

        FakePlatform fakes;
        platform::setWaveOut(out.get());
        {
            TPrinc p;
            SetDefaults(p);
            p.Settings.DisplayMask = ShowMainVolume | ShowWavVolume | ShowStatusBar;
            p.BuildGaugeSet();
            QCOMPARE(p.VolumeList.size(), 2);
            TTrackBar* wav = p.VolumeList[1];
            QCOMPARE(wav->Tag, 2);

            lab->pause();
            QElapsedTimer clock;
            clock.start();
            qint64 last = 0, longest = 0;
            QTimer beat;
            QObject::connect(&beat, &QTimer::timeout, [&] {
                longest = qMax(longest, clock.elapsed() - last);
                last = clock.elapsed();
            });
            beat.start(50);
            QTest::qWait(1200);            // at least one status pass
            wav->setValue(20);             // a drag
            QTest::qWait(1500);            // the next pass, a full interval later
            p.Timer1s();
            beat.stop();
            QVERIFY2(longest < 1000, qPrintable(QString("the window stood still for %1 ms").arg(longest)));
            QCOMPARE(wav->value(), 20);
        }
        platform::setWaveOut(nullptr);
        // A program that starts now: its first read gives up in a bounded time.
        const auto late = open(route);
        QElapsedTimer first;
        first.start();
        position(*late);
        QVERIFY2(first.elapsed() < 1000, qPrintable(QString("the first read took %1 ms").arg(first.elapsed())));
        lab->resume();
        QTRY_VERIFY_WITH_TIMEOUT(isStep(lab->volume("a"), 20), 10000);
        QVERIFY(lab->pactl({"set-sink-volume", "a", "60%"}));
        QTRY_COMPARE_WITH_TIMEOUT(position(*out), 60, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(position(*late), 60, 10000);
    }
};

QTEST_MAIN(TestSoundServers)
#include "test_soundservers.moc"
