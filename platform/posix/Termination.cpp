// SPDX-License-Identifier: GPL-3.0-or-later
// Termination signals delivered on the GUI thread through a self-pipe.
#include "platform/Desktop.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

int g_signalPipe[2] = {-1, -1};
volatile sig_atomic_t g_terminating = 0;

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
    errno = saved;
}

} // namespace

void InstallTerminationHandler(std::function<void()> fn)
{
    terminationHandler() = std::move(fn);
    if (g_signalPipe[0] >= 0)
        return;
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_signalPipe[0] = g_signalPipe[1] = -1;
        return;
    }
    // The signal only wakes the event loop; the handler runs on the GUI
    // thread, where closing windows is allowed.
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char buf[64];
        while (::read(g_signalPipe[0], buf, sizeof buf) > 0) {
        }
        if (terminationHandler())
            terminationHandler()();
    });

    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &sa, nullptr);
}

bool TerminationRequested()
{
    return g_terminating != 0;
}

} // namespace platform
