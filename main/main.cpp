// Dorvane's entry: one instance, the main window, then the settings dialog.
#include "main/Principal.h"
#include "measure/CpuUsage.h"
#include "platform/Desktop.h"
#include "settings/Config.h"

#include <QApplication>

namespace {

// An error that escapes an event handler is shown in the standard error
// box and ends that handler only.
class TApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            platform::ShowErrorBox(QString::fromUtf8(e.what()));
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    platform::PrepareGuiPlatform();
    if (!platform::AcquireSingleInstance(QStringLiteral("My Application")))
        return 0;

    TApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Kiblor"));
    app.setQuitOnLastWindowClosed(false);   // the main window quits when closed

    int rc = 0;
    try {
        CpuUsageInitialize();
        Princ = new TPrinc;
        Princ->FormCreate();
        // Owned by the main window, so that window managers keep it above
        // the main window (often on top) and out of the taskbar.
        ConfigurationMaker = [] {
            auto* c = new TConfiguration(Princ, Princ);
            platform::SetNoTaskbarEntry(c);
            return c;
        };
        platform::InstallTerminationHandler([] {
            if (Princ)
                Princ->close();
        });
        Princ->show();
        rc = app.exec();
    } catch (const std::exception& e) {
        platform::ShowErrorBox(QString::fromUtf8(e.what()));
    }
    delete Configuration;
    Configuration = nullptr;
    delete Princ;
    Princ = nullptr;
    CpuUsageFinalize();
    (void)rc;
    return 0;
}
