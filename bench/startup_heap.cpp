// SPDX-License-Identifier: GPL-3.0-or-later
// Heap in use (malloc's own count) and time taken by each step of Dorvane's start-up,
// on the current display, to see which step holds or costs what.
//   bench_startup_heap
#include "main/Principal.h"
#include "measure/CpuUsage.h"
#include "platform/Desktop.h"
#include "platform/Drives.h"
#include "settings/Config.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <cstdio>
#include <malloc.h>

namespace {

// Splits start-up into intervals: each Step call reads heap and clock, prints the change since the
// previous call and keeps the new readings in these statics. A row thus covers the work between
// two calls, so main has to keep each Step right after the work its label names.
size_t g_last = 0;
QElapsedTimer g_clock;
qint64 g_lastNs = 0;

void Step(const char* what)
{
    const size_t now = mallinfo2().uordblks;
    const qint64 ns = g_clock.isValid() ? g_clock.nsecsElapsed() : 0;
    // The first row shows 0 ms and the whole heap as its change, as the clock starts only here.
    if (!g_clock.isValid())
        g_clock.start();
    // The unsigned difference is cast before the division, so a shrinking heap prints as negative:
    // 3072 kB after 4096 kB gives -1024.
    std::printf("%-28s %8zu kB in use  %+8lld kB  %7.2f ms\n", what, now / 1024, (long long)(now - g_last) / 1024,
                double(ns - g_lastNs) / 1e6);
    g_last = now;
    g_lastNs = ns;
}

void Settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

} // namespace

int main(int argc, char** argv)
{
    Step("start");
    platform::desktop().PrepareGuiPlatform();
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Kiblor"));
    Step("QApplication");
    CpuUsageInitialize();
    Step("CpuUsageInitialize");
    Princ = new TPrinc;
    Step("TPrinc");
    Princ->LoadSettings();
    Step("LoadSettings");
    Princ->LoadDriveIcons();
    Step("LoadDriveIcons");
    platform::drives().GetLogicalDrives();
    Step("drive table");
    (void)QFontMetrics(Princ->font()).height();
    Step("window font");
    Princ->BuildGaugeSet();
    Step("BuildGaugeSet");
    // No work lies between this call and the last, so the row shows what Step itself costs.
    Step("(dialog made on first use)");
    Princ->show();
    Settle(1500);
    Step("shown, 1.5 s of events");
    Settle(3000);
    Step("3 s more");
    Configuration = new TConfiguration(Princ, Princ);
    Step("TConfiguration, if made");
    delete Configuration;
    delete Princ;
    return 0;
}
