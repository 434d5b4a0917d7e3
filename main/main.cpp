// SPDX-License-Identifier: GPL-3.0-or-later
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

constexpr int kWindowIconDelayMs = 250;

// The icon theme's, as the desktop entry names it, where a theme has it;
// else the bundled one, read as PNG without guessing (guessing loads every
// image plugin).
QIcon WindowIcon()
{
    const QString name = QStringLiteral("dorvane");
    if (platform::IconThemeCheck().MayHave(name)) {
        QIcon themed = QIcon::fromTheme(name);
        if (!themed.isNull() && !themed.availableSizes().isEmpty())
            return themed;
    }
    QImageReader png(QStringLiteral(":/dorvane/dorvane-48.png"), "png");
    png.setAutoDetectImageFormat(false);
    return QIcon(QPixmap::fromImage(png.read()));
}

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
    // A tool window shows no icon of its own, and the theme's first look-up
    // parses its whole index: the first paint does not wait for the icon.
    QTimer::singleShot(kWindowIconDelayMs, &app, [] {
        QApplication::setWindowIcon(WindowIcon());
        QGuiApplication::sync();   // else the new property waits for the next request that flushes
    });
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
