// SPDX-License-Identifier: GPL-3.0-or-later
// Termination signals delivered on the GUI thread through a self-pipe, and
// a deadline for a GUI thread that cannot take them any more.
#include "platform/Desktop.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace platform {

namespace {

int g_signalPipe[2] = {-1, -1};
int g_deadlinePipe[2] = {-1, -1};
volatile sig_atomic_t g_terminating = 0;
QSocketNotifier* g_notifier = nullptr;
enum ExitSave { kNotNoted, kSaved, kFailed, kSaving };
std::atomic<int> g_exitSave{kNotNoted};
// The line for stderr when the deadline ends an unsaved process; set once
// and never freed, so that the watching thread may read it at any time.
std::atomic<const char*> g_deadlineText{nullptr};

std::function<void()>& terminationHandler()
{
    static std::function<void()> fn;
    return fn;
}

void onSignal(int)
{
    g_terminating = 1;
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &byte, 1);
    if (g_deadlinePipe[1] >= 0)
        n = ::write(g_deadlinePipe[1], &byte, 1);
    errno = saved;
}

void readAll(int fd)
{
    char buf[64];
    while (::read(fd, buf, sizeof buf) > 0) {
    }
}

void sleepMs(int ms)
{
    timespec left = {ms / 1000, (ms % 1000) * 1000000L};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

// Waits for the first signal, then gives the GUI thread its time. A GUI
// thread that is stuck (a server round trip that never returns, say) can
// neither save nor end; the process then ends here. A save under way is
// given up to graceMs more: on a busy disk its syncs take seconds, and
// ending it would lose what the user changed.
void deadlineWatch(int fd, int ms, int graceMs)
{
    struct pollfd p = {fd, POLLIN, 0};
    while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
    sleepMs(ms);
    constexpr int kStepMs = 20;
    for (int waited = 0; g_exitSave.load() == kSaving && waited < graceMs; waited += kStepMs)
        sleepMs(kStepMs);
    const bool saved = g_exitSave.load() == kSaved;
    if (const char* text = g_deadlineText.load(); !saved && text)
        std::fputs(text, stderr);
    std::fflush(stderr);
    ::_exit(saved ? 0 : 1);
}

} // namespace

void CatchTerminationSignals()
{
    if (g_signalPipe[0] >= 0)
        return;
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_signalPipe[0] = g_signalPipe[1] = -1;
        return;
    }
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &sa, nullptr);
}

void InstallTerminationHandler(std::function<void()> fn, int deadlineMs, int saveGraceMs)
{
    terminationHandler() = std::move(fn);
    CatchTerminationSignals();
    if (g_signalPipe[0] < 0)
        return;
    if (deadlineMs > 0 && g_deadlinePipe[0] < 0 && ::pipe2(g_deadlinePipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        std::thread(deadlineWatch, g_deadlinePipe[0], deadlineMs, saveGraceMs).detach();
        if (g_terminating) {
            const char byte = 1;
            [[maybe_unused]] ssize_t n = ::write(g_deadlinePipe[1], &byte, 1);
        }
    }
    if (g_notifier || !QCoreApplication::instance())
        return;
    // The signal only wakes the event loop; the handler runs on the GUI
    // thread, where closing windows is allowed. A signal that came before
    // is waiting in the pipe and runs it at the first event loop.
    g_notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(g_notifier, &QSocketNotifier::activated, g_notifier, [] {
        readAll(g_signalPipe[0]);
        if (terminationHandler())
            terminationHandler()();
    });
    QObject::connect(g_notifier, &QObject::destroyed, [] { g_notifier = nullptr; });
}

bool TerminationRequested()
{
    return g_terminating != 0;
}

void SetTerminationDeadlineText(const QString& text)
{
    const QByteArray line = "dorvane: " + text.toLocal8Bit() + '\n';
    char* copy = new char[size_t(line.size()) + 1];
    std::memcpy(copy, line.constData(), size_t(line.size()) + 1);
    g_deadlineText.store(copy);   // an earlier one stays: the thread may be reading it
}

void NoteExitSaveBegun()
{
    g_exitSave.store(kSaving);
}

void NoteExitSave(bool saved)
{
    g_exitSave.store(saved ? kSaved : kFailed);
}

} // namespace platform
