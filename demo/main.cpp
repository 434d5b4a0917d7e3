// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <csignal>
#include <exception>
#include <fcntl.h>
#include <unistd.h>

#include "DefautJaugeRix.h"
#include "Unit1.h"

namespace {

// Runs one form between the library's initialise and finalise calls, while a caught signal travels
// as a byte through this pipe to a notifier that ends the event loop.
int signalPipe[2] = {-1, -1};

void OnSignal(int)
{
    const char c = 1;
    // write may be called from a signal handler, Qt functions may not. The pipe is non-blocking,
    // so a full one drops the byte instead of stalling the handler, and the bytes already queued
    // still wake the notifier.
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &c, 1);
}

// SIGTERM, SIGINT and SIGHUP close the window as its close box does, so
// the library's finalise entry still runs.
void QuitOnSignals(QApplication& app)
{
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] { app.quit(); });
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &sa, nullptr);
}

} // namespace

int main(int argc, char* argv[])
{
    DefautJaugeRix_Initialize();
    int rc = 0;
    {
        // The inner scope destroys the form, then the application, before the library is
        // finalised.
        QApplication app(argc, argv);
        QuitOnSignals(app);
        try {
            TForm1 form;
            Form1 = &form;
            PlaceWindowFrame(&form, QRect(192, 107, 870, 640));
            form.show();
            rc = app.exec();
            Form1 = nullptr;
        } catch (const std::exception& e) {
            QMessageBox::critical(nullptr, QStringLiteral("gaugedemo"), QString::fromLocal8Bit(e.what()));
        }
    }
    DefautJaugeRix_Finalize();
    return rc;
}
