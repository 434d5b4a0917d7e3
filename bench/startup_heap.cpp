// Heap in use (malloc's own count) after each step of Dorvane's start-up,
// on the current display, to see which step holds what.
//   bench_startup_heap
#include "main/Principal.h"
#include "measure/CpuUsage.h"
#include "platform/Desktop.h"
#include "settings/Config.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <malloc.h>

namespace {

size_t g_last = 0;

void Step(const char* what)
{
    const size_t now = mallinfo2().uordblks;
    std::printf("%-28s %8zu kB in use  %+8lld kB\n", what, now / 1024, (long long)(now - g_last) / 1024);
    g_last = now;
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
    platform::PrepareGuiPlatform();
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
    Princ->BuildGaugeSet();
    Step("BuildGaugeSet");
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
