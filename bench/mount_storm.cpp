// SPDX-License-Identifier: GPL-3.0-or-later
// A program's cost while mounts come and go: in a mount namespace of its
// own (private propagation; needs root), the table is grown to --mounts
// tmpfs entries, the program is started in it, and after a warm-up one
// window without changes and one with --rate mount/unmount pairs a second
// are measured, each --seconds long. Prints the CPU share of one core and
// the wakeups a second of every thread of the program in both windows
// (schedstat, threads that ended inside a window counted up to their last
// sample), and how many pairs were made.
//
//   bench_mount_storm [--mounts N] [--rate R] [--seconds S] [--warmup S] -- PROGRAM [ARGS...]
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <map>
#include <sched.h>
#include <signal.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Sched {
    unsigned long long ns = 0, runs = 0;
};

// Every thread of pid now, by thread id.
std::map<long, Sched> Threads(pid_t pid)
{
    std::map<long, Sched> out;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(dir.c_str());
    if (!d)
        return out;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        FILE* f = std::fopen((dir + "/" + e->d_name + "/schedstat").c_str(), "r");
        if (!f)
            continue;
        Sched s;
        unsigned long long wait = 0;
        if (std::fscanf(f, "%llu %llu %llu", &s.ns, &wait, &s.runs) == 3)
            out[std::atol(e->d_name)] = s;
        std::fclose(f);
    }
    closedir(d);
    return out;
}

// Run time and runs of every thread seen between first and the samples.
struct Window {
    std::map<long, Sched> first, last;
    void sample(pid_t pid)
    {
        for (const auto& [tid, s] : Threads(pid))
            last[tid] = s;
    }
    Sched total() const
    {
        Sched t;
        for (const auto& [tid, s] : last) {
            const auto f = first.find(tid);
            t.ns += s.ns - (f == first.end() ? 0 : f->second.ns);
            t.runs += s.runs - (f == first.end() ? 0 : f->second.runs);
        }
        return t;
    }
};

bool MountTmpfs(const std::string& dir)
{
    ::mkdir(dir.c_str(), 0700);
    return ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") == 0;
}

// Samples the program once a second for seconds; with a rate, makes that
// many mount/unmount pairs a second on storm meanwhile, evenly spaced.
Sched Measure(pid_t pid, double seconds, int rate, const std::string& storm, long* pairs)
{
    Window w;
    w.first = Threads(pid);
    w.last = w.first;
    const auto t0 = Clock::now();
    const auto end = t0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    auto nextSample = t0 + std::chrono::seconds(1);
    auto nextPair = t0;
    const auto gap = rate > 0 ? std::chrono::duration<double>(1.0 / rate) : std::chrono::duration<double>(0);
    while (Clock::now() < end) {
        const auto now = Clock::now();
        if (rate > 0 && now >= nextPair) {
            if (::mount("tmpfs", storm.c_str(), "tmpfs", 0, "size=64k") == 0) {
                ::umount2(storm.c_str(), 0);
                ++*pairs;
            }
            nextPair += std::chrono::duration_cast<Clock::duration>(gap);
        }
        if (now >= nextSample) {
            w.sample(pid);
            nextSample += std::chrono::seconds(1);
        }
        auto wake = std::min(nextSample, end);
        if (rate > 0)
            wake = std::min(wake, nextPair);
        std::this_thread::sleep_until(wake);
    }
    w.sample(pid);
    return w.total();
}

} // namespace

int main(int argc, char** argv)
{
    int mounts = 3000, rate = 100;
    double seconds = 30, warmup = 10;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--" ) {
            ++i;
            break;
        }
        if (i + 1 >= argc)
            break;
        if (a == "--mounts")
            mounts = std::atoi(argv[++i]);
        else if (a == "--rate")
            rate = std::atoi(argv[++i]);
        else if (a == "--seconds")
            seconds = std::atof(argv[++i]);
        else if (a == "--warmup")
            warmup = std::atof(argv[++i]);
        else {
            std::fprintf(stderr, "unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    if (i >= argc) {
        std::fprintf(stderr, "usage: %s [--mounts N] [--rate R] [--seconds S] [--warmup S] -- PROGRAM [ARGS...]\n",
                     argv[0]);
        return 2;
    }
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        std::perror("private mount namespace (needs root)");
        return 1;
    }
    char base[] = "/tmp/dorvane-storm.XXXXXX";
    if (!::mkdtemp(base)) {
        std::perror("mkdtemp");
        return 1;
    }
    // The table grows by the mounts made here, on top of what it held.
    int made = 0;
    for (int n = 0; n < mounts; ++n)
        made += MountTmpfs(std::string(base) + "/m" + std::to_string(n));
    const std::string storm = std::string(base) + "/storm";
    ::mkdir(storm.c_str(), 0700);

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execvp(argv[i], argv + i);
        std::perror("exec");
        ::_exit(127);
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(warmup));
    long pairs = 0, none = 0;
    const Sched quiet = Measure(pid, seconds, 0, storm, &none);
    const Sched busy = Measure(pid, seconds, rate, storm, &pairs);
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    for (int n = 0; n < mounts; ++n)
        ::umount2((std::string(base) + "/m" + std::to_string(n)).c_str(), MNT_DETACH);

    std::printf("mounts %d rate %d seconds %.0f pairs %ld\n", made, rate, seconds, pairs);
    std::printf("quiet cpu%% %.3f wakeups/s %.2f\n", 100.0 * double(quiet.ns) / (seconds * 1e9),
                double(quiet.runs) / seconds);
    std::printf("storm cpu%% %.3f wakeups/s %.2f\n", 100.0 * double(busy.ns) / (seconds * 1e9),
                double(busy.runs) / seconds);
    return 0;
}
