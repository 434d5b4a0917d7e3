// Dorvane's entry: one instance, the main window, then the settings dialog.
#include "main/Principal.h"
#include "measure/CpuUsage.h"
#include "platform/Desktop.h"
#include "settings/Config.h"
#include "settings/PlatformTexts.h"

#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QTimer>

namespace {

constexpr int kThemeIconDelayMs = 250;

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

    // No command line is read: Qt gets the program's name only, so that
    // none of its own options (-platform, -display, -style...) applies.
    int qtArgc = argc > 0 ? 1 : 0;
    char* qtArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    TApplication app(qtArgc, qtArgv);
    app.setApplicationName(QStringLiteral("Kiblor"));
    // The bundled icon, read as PNG without guessing: guessing loads every
    // image plugin.
    {
        QImageReader png(QStringLiteral(":/dorvane/dorvane-48.png"), "png");
        png.setAutoDetectImageFormat(false);
        app.setWindowIcon(QIcon(QPixmap::fromImage(png.read())));
    }
    // The icon theme's, as the desktop entry names it, where a theme has
    // it. Its first look-up parses the theme's whole index, which the
    // window need not wait for: it comes once the window is up.
    if (platform::IconThemeCheck().MayHave(QStringLiteral("dorvane"))) {
        QTimer::singleShot(kThemeIconDelayMs, &app, [] {
            const QIcon themed = QIcon::fromTheme(QStringLiteral("dorvane"));
            if (!themed.isNull() && !themed.availableSizes().isEmpty())
                QApplication::setWindowIcon(themed);
        });
    }
    app.setQuitOnLastWindowClosed(false);   // the main window quits when closed

    // Before the settings are read: their error box speaks the user's language.
    LoadPlatformTexts();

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
            if (!Princ)
                return;
            if (Princ->Closing())
                QCoreApplication::exit(1);      // ends the error box no one can answer now
            else
                Princ->close();
        });
        Princ->show();
        rc = app.exec();
    } catch (const std::exception& e) {
        platform::ShowErrorBox(QString::fromUtf8(e.what()));
    }
    // A failed final save is a failure, whatever ended the program.
    if (Princ)
        Princ->FormDestroy();       // done already when the window was closed
    if (Princ && Princ->ExitSaveFailed)
        rc = 1;
    platform::ReleaseSingleInstances();
    delete Configuration;
    Configuration = nullptr;
    delete Princ;
    Princ = nullptr;
    CpuUsageFinalize();
    return rc == 0 ? 0 : 1;
}
