// SPDX-License-Identifier: GPL-3.0-or-later
// Dorvane's entry: one instance, the main window, then the settings dialog.
#include "main/Principal.h"
#include "measure/CpuUsage.h"
#include "platform/Desktop.h"
#include "settings/Config.h"
#include "settings/PlatformTexts.h"
#include "settings/StoreMessages.h"
#include "settings/QtTranslations.h"

#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int kWindowIconDelayMs = 250;
// After a termination request the process ends within this, saved or not;
// a save at exit under way by then gets the grace on top (a busy disk's
// syncs take seconds, and ending it would lose the user's changes).
constexpr int kTerminationDeadlineMs = 3000;
constexpr int kTerminationSaveGraceMs = 20000;
bool g_running = false;                 // the window is up and the loop runs

// The bundled icon, read as PNG without guessing (guessing loads every
// image plugin).
QIcon BundledIcon()
{
    QImageReader png(QStringLiteral(":/dorvane/dorvane-48.png"), "png");
    png.setAutoDetectImageFormat(false);
    return QIcon(QPixmap::fromImage(png.read()));
}

// The icon theme's, as the desktop entry names it, where a theme has it.
QIcon ThemedIcon()
{
    const QString name = QStringLiteral("dorvane");
    if (platform::desktop().NewIconThemeCheck()->MayHave(name)) {
        QIcon themed = QIcon::fromTheme(name);
        if (!themed.isNull() && !themed.availableSizes().isEmpty())
            return themed;
    }
    return {};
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
    // Before any file of the user's is read: a termination at any point of
    // the start ends the program on its own terms.
    platform::CatchTerminationSignals();
    platform::desktop().PrepareGuiPlatform();
    if (!platform::desktop().AcquireSingleInstance(QStringLiteral("My Application")))
        return 0;

    // No command line is read: Qt gets the program's name only, so that
    // none of its own options (-platform, -display, -style...) applies.
    int qtArgc = argc > 0 ? 1 : 0;
    char* qtArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    TApplication app(qtArgc, qtArgv);
    app.setApplicationName(QStringLiteral("Kiblor"));
    // Some managers draw the icon in the caption and lay it out only at the
    // map, so the bundled one is there from the start. The theme's first
    // look-up parses its whole index: the first paint does not wait for it.
    QApplication::setWindowIcon(BundledIcon());
    QTimer::singleShot(kWindowIconDelayMs, &app, [] {
        const QIcon themed = ThemedIcon();
        if (themed.isNull())
            return;
        QApplication::setWindowIcon(themed);
        QGuiApplication::sync();   // else the new property waits for the next request that flushes
    });
    app.setQuitOnLastWindowClosed(false);   // the main window quits when closed
    platform::InstallTerminationHandler([] {
        // No one is there to answer a box now.
        platform::EndErrorBoxes();
        if (!Princ || !g_running)
            return;                             // the start ends once back in main
        if (Princ->Closing())
            QCoreApplication::exit(1);          // ends what the first close still waits on
        else
            Princ->close();
    }, kTerminationDeadlineMs, kTerminationSaveGraceMs);

    // Before the settings are read: their error box speaks the user's language.
    LoadPlatformTexts();
    platform::SetTerminationDeadlineText(settings::storeTexts().stoppedUnanswered);
    LoadQtTranslations();   // Qt's own dialogs in the language of the texts

    int rc = 0;
    try {
        CpuUsageInitialize();
        Princ = new TPrinc;
        Princ->FormCreate();
        // Owned by the main window, so that window managers keep it above
        // the main window (often on top) and out of the taskbar.
        ConfigurationMaker = [] {
            auto* c = new TConfiguration(Princ, Princ);
            platform::desktop().SetNoTaskbarEntry(c);
            return c;
        };
        if (platform::TerminationRequested()) {
            // Stopped before the window was up: what was read may be half
            // of it, so the store stays as it stands.
            Princ->SaveAtDestroy = false;
            std::fprintf(stderr, "dorvane: %s\n", settings::storeTexts().stoppedAtStart.toLocal8Bit().constData());
            rc = 1;
        } else {
            Princ->show();
            g_running = true;
            rc = app.exec();
        }
    } catch (const std::exception& e) {
        platform::ShowErrorBox(QString::fromUtf8(e.what()));
    }
    // A failed final save is a failure, whatever ended the program.
    if (Princ)
        Princ->FormDestroy();       // done already when the window was closed
    if (Princ && Princ->ExitSaveFailed)
        rc = 1;
    platform::desktop().ReleaseSingleInstances();
    delete Configuration;
    Configuration = nullptr;
    delete Princ;
    Princ = nullptr;
    CpuUsageFinalize();
    return rc == 0 ? 0 : 1;
}
