// SPDX-License-Identifier: GPL-3.0-or-later
// The status pass with all six volume rows while a sound device is
// announced but does not answer: a pulse server named or its socket left
// behind, or an ALSA configuration whose default goes to a server that is
// not there. Beside time and heap allocations per pass, it counts the
// shared objects loaded and the threads started per pass, which must both
// be zero once the first pass has set things up; the case with no sound at
// all is the yardstick for the time.
#include "AllocCount.h"
#include "BenchFakes.h"
#include "main/Principal.h"
#include "measure/CpuSource.h"
#include "measure/DisplayBits.h"
#include "platform/Audio.h"
#include "platform/linux/WaveOutSystem.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <atomic>
#include <dlfcn.h>
#include <link.h>
#include <memory>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

std::atomic<long long> g_threads{0};

// Objects added to the process so far, loads that were undone included.
long long Loads()
{
    long long adds = 0;
    dl_iterate_phdr([](dl_phdr_info* info, size_t size, void* out) {
        if (size >= offsetof(dl_phdr_info, dlpi_adds) + sizeof info->dlpi_adds)
            *static_cast<long long*>(out) = (long long)info->dlpi_adds;
        return 1;
    }, &adds);
    return adds;
}

enum Case { NoSound, PulseNamed, StaleSocket, AlsaToServer };

// A socket file nobody listens on, as a crashed server leaves it.
bool StaleSocketAt(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(path);
    if (fd < 0 || size_t(p.size()) >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

void StatusPass(benchmark::State& state)
{
    const Case c = Case(state.range(0));
    QTemporaryDir dir;
    QDir root(dir.path());
    root.mkpath("run/pulse");
    root.mkpath("home");
    root.mkpath("dev/snd");
    const QByteArray run = QFile::encodeName(root.filePath("run"));
    const QByteArray home = QFile::encodeName(root.filePath("home"));
    const QByteArray devSnd = QFile::encodeName(root.filePath("dev/snd"));
    const QByteArray noConfig = QFile::encodeName(root.filePath("no-asound.conf"));
    platform::SoundPlaces places;
    places.devSnd = devSnd.constData();
    places.runtimeDir = run.constData();
    places.home = home.constData();
    places.systemConfig = noConfig.constData();
    // The client libraries read the same places from the environment.
    qputenv("XDG_RUNTIME_DIR", run);
    qputenv("HOME", home);
    qunsetenv("PULSE_SERVER");
    switch (c) {
    case NoSound:
        break;
    case PulseNamed:
        places.pulseServer = "unix:/nonexistent/native";
        qputenv("PULSE_SERVER", places.pulseServer);
        break;
    case StaleSocket:
        if (!StaleSocketAt(root.filePath("run/pulse/native"))) {
            state.SkipWithError("no socket");
            return;
        }
        break;
    case AlsaToServer: {
        QFile rc(root.filePath("home/.asoundrc"));
        rc.open(QIODevice::WriteOnly);
        rc.write("pcm.!default { type pulse }\nctl.!default { type pulse }\n");
        break;
    }
    }

    FakeCpu cpu;
    cpu.loads.assign(3, 0.25);
    setCpuSource(&cpu);
    const long long loads0 = Loads();
    const long long threads0 = g_threads;
    {
        auto out = platform::makeSystemWaveOut(places);
        platform::setWaveOut(out.get());
        {
            TPrinc p;
            p.LoadMainTexts();
            p.Settings = DefaultSettings();
            p.Settings.DisplayMask = ShowMainVolume | ShowWavVolume | ShowMidiVolume | ShowCdVolume | ShowAuxVolume
                                     | ShowMicVolume | ShowStatusBar;
            p.Timer1->SetEnabled(false);
            p.StatusBarTimer->SetEnabled(false);
            p.BuildGaugeSet();
            for (int i = 0; i < 3; ++i)
                p.Timer1s();
            state.counters["loads at set-up"] = double(Loads() - loads0);
            state.counters["threads at set-up"] = double(g_threads - threads0);
            const long long loads = Loads();
            const long long threads = g_threads;
            {
                alloccount::Scope allocs(state);
                for (auto _ : state)
                    p.Timer1s();
            }
            const double n = double(state.iterations());
            state.counters["loads/op"] = double(Loads() - loads) / n;
            state.counters["threads/op"] = double(g_threads - threads) / n;
            state.counters["volume rows"] = double(p.VolumeList.size());
        }
        platform::setWaveOut(nullptr);
    }
    setCpuSource(nullptr);
    qunsetenv("PULSE_SERVER");
}

} // namespace

// Counts every thread the process starts, the client libraries' included
// (the binary exports it, so their calls land here).
extern "C" int pthread_create(pthread_t* t, const pthread_attr_t* a, void* (*f)(void*), void* arg)
{
    using Fn = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "pthread_create"));
    ++g_threads;
    return real(t, a, f, arg);
}

BENCHMARK(StatusPass)->ArgName("case")->Arg(NoSound)->Arg(PulseNamed)->Arg(StaleSocket)->Arg(AlsaToServer);
