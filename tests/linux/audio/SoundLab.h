// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Real sound servers for the tests: a private session bus and either
// PulseAudio or PipeWire (pipewire, wireplumber, pipewire-pulse) in the
// test's own XDG_RUNTIME_DIR, null sinks made with pactl, each process
// stopped by its own id.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QtTest>

#include <memory>
#include <signal.h>
#include <vector>

class SoundLab {
public:
    enum Server { PulseAudio, PipeWire };

    explicit SoundLab(Server server) : m_server(server) {}
    ~SoundLab()
    {
        stop();
        stopProcess(m_bus);
    }

    // Why the servers cannot run here, or empty.
    QString missing() const
    {
        QStringList need{"dbus-daemon", "pactl"};
        need += m_server == PulseAudio ? QStringList{"pulseaudio"} : QStringList{"pipewire", "wireplumber", "pipewire-pulse"};
        for (const QString& p : need)
            if (QStandardPaths::findExecutable(p).isEmpty())
                return p + " is not installed";
        return {};
    }

    QString name() const { return m_server == PulseAudio ? "PulseAudio" : "PipeWire"; }

    // The bus first (once), then the server; true once pactl answers.
    bool start()
    {
        if (!m_bus && !startBus())
            return false;
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (m_server == PulseAudio) {
            QFile script(logDir() + "/server.pa");
            if (!script.open(QIODevice::WriteOnly))
                return false;
            script.write("load-module module-native-protocol-unix\n");
            script.close();
            if (!launch("pulseaudio", {"-n", "-F", script.fileName(), "--daemonize=no", "--exit-idle-time=-1",
                                       "--disable-shm", "--log-level=error"}))
                return false;
        } else {
            if (!launch("pipewire", {}))
                return false;
            if (!waitFor([&] { return QFile::exists(runtime + "/pipewire-0"); }, 10000))
                return fail("pipewire made no socket");
            if (!launch("wireplumber", {}) || !launch("pipewire-pulse", {}))
                return false;
        }
        // Generous: on a loaded machine PipeWire once missed an 8 s bound.
        if (!waitFor([&] { return pactl({"info"}); }, 20000))
            return fail(name() + " does not answer pactl");
        return true;
    }

    // Every server process, last started first; they may be stopped (SIGSTOP).
    void stop()
    {
        for (auto it = m_procs.rbegin(); it != m_procs.rend(); ++it)
            stopProcess(*it);
        m_procs.clear();
    }

    // Every server process stops answering, and goes on again.
    void pause() { signalAll(SIGSTOP); }
    void resume() { signalAll(SIGCONT); }

    // Two null sinks at the given levels, the first the default.
    bool addSinks(int percentA = 40, int percentB = 80)
    {
        return addSink("a") && addSink("b") && pactl({"set-sink-volume", "a", QString::number(percentA) + "%"})
               && pactl({"set-sink-volume", "b", QString::number(percentB) + "%"}) && pactl({"set-default-sink", "a"})
               && waitFor([&] { return defaultSink() == "a"; }, 5000);
    }
    bool addSink(const QString& sink)
    {
        // Always processing: PipeWire 1.4 drops a volume set on a null sink
        // that has never run, and reports it at 100 %.
        if (!pactl({"load-module", "module-null-sink", "sink_name=" + sink, "sink_properties=node.always-process=true"}))
            return false;
        return waitFor([&] { return !volume(sink).isEmpty(); }, 5000);
    }
    bool removeSinks()
    {
        pactl({"unload-module", "module-null-sink"});
        return waitFor([&] { return volume("a").isEmpty() && volume("b").isEmpty(); }, 5000);
    }

    bool pactl(const QStringList& args, QString* out = nullptr) const
    {
        QProcess p;
        p.start("pactl", args);
        const bool ok = p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (!ok && p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(2000);
        }
        if (out)
            *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        return ok;
    }

    QString defaultSink() const
    {
        QString out;
        return pactl({"get-default-sink"}, &out) ? out : QString();
    }

    // The raw value of each channel ("front-left: 26214 /  40% / ...").
    QList<int> volume(const QString& sink) const
    {
        QString text;
        QList<int> values;
        if (!pactl({"get-sink-volume", sink}, &text))
            return values;
        static const QRegularExpression re(R"(:\s*(\d+)\s*/)");
        for (auto it = re.globalMatch(text); it.hasNext();)
            values.append(it.next().captured(1).toInt());
        return values;
    }

    QString error() const { return m_error; }

    // The server processes that have ended since they were started, each
    // with how it ended, and the end of every server's log; empty while all
    // run.
    QString gone()
    {
        QString why;
        for (const auto& p : m_procs)
            if (p->state() == QProcess::NotRunning || p->waitForFinished(0))   // an end the event loop has not seen yet
                why += QString("%1 ended (%2 %3)\n")
                           .arg(p->program(), p->exitStatus() == QProcess::CrashExit ? "signal" : "status")
                           .arg(p->exitCode());
        return why.isEmpty() ? why : why + logTails();
    }

    template <typename F>
    static bool waitFor(F f, int ms)
    {
        QElapsedTimer t;
        t.start();
        for (;;) {
            if (f())
                return true;
            if (t.elapsed() > ms)
                return false;
            QTest::qWait(50);
        }
    }

    // The end of every server's log.
    static QString logTails()
    {
        QString text;
        for (const QString& f : QDir(logDir()).entryList({"*.log"}, QDir::Files)) {
            QFile log(logDir() + "/" + f);
            if (log.open(QIODevice::ReadOnly))
                text += "\n" + f + ": " + QString::fromUtf8(log.readAll().right(1500));
        }
        return text;
    }

private:
    bool startBus()
    {
        m_bus = std::make_unique<QProcess>();
        m_bus->start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        if (!m_bus->waitForStarted(5000) || !waitFor([&] { return m_bus->canReadLine(); }, 5000))
            return fail("no session bus");
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus->readLine().trimmed());
        return true;
    }

    bool launch(const QString& program, const QStringList& args)
    {
        auto p = std::make_unique<QProcess>();
        p->setStandardOutputFile(logDir() + "/" + program + ".log", QIODevice::Append);
        p->setStandardErrorFile(logDir() + "/" + program + ".log", QIODevice::Append);
        p->start(program, args);
        if (!p->waitForStarted(5000))
            return fail(program + " does not start: " + p->errorString());
        m_procs.push_back(std::move(p));
        return true;
    }

    bool fail(const QString& why)
    {
        m_error = why + logTails();
        stop();
        return false;
    }

    void signalAll(int sig)
    {
        for (const auto& p : m_procs)
            if (p->state() != QProcess::NotRunning)
                ::kill(pid_t(p->processId()), sig);
    }

    static void stopProcess(std::unique_ptr<QProcess>& p)
    {
        if (!p || p->state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(p->processId()), SIGCONT);
        p->terminate();
        if (!p->waitForFinished(5000)) {
            p->kill();
            p->waitForFinished(5000);
        }
    }

    static QString logDir()
    {
        const QString dir = qEnvironmentVariable("DORVANE_TEST_TMP", QDir::tempPath()) + "/sound-logs";
        QDir().mkpath(dir);
        return dir;
    }

    Server m_server;
    std::unique_ptr<QProcess> m_bus;
    std::vector<std::unique_ptr<QProcess>> m_procs;
    QString m_error;
};
