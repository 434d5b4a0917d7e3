// SPDX-License-Identifier: GPL-3.0-or-later
// The rest of the null port: no window manager, no data folders, nothing to
// give back to the system.
#include "platform/DataPaths.h"
#include "platform/Desktop.h"
#include "platform/System.h"
#include "platform/Port.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QDir>

namespace platform {

void PrepareGuiPlatform() {}
bool DrawsOwnCaption() { return false; }
void SetNoTaskbarEntry(QWidget*) {}
void SetFixedOnEveryDesktop(QWidget*) {}
QMargins WindowFrame(const QWidget*) { return {}; }
QEvent::Type WindowFrameChangeEvent()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}
bool CanPlaceWindows() { return true; }
bool PointerButtonDown() { return QGuiApplication::mouseButtons() != Qt::NoButton; }

struct IconThemeCheck::Data {};
IconThemeCheck::IconThemeCheck() = default;
IconThemeCheck::~IconThemeCheck() = default;
bool IconThemeCheck::MayHave(const QString&) const { return true; }   // the loader decides

QString ExecutablePath()
{
    return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
}

QString UserConfigFolder() { return UserConfigBase() + QLatin1String("/dorvane"); }
// The environment's folder when it names one, as the test harness does to
// keep every run away from the real home.
QString UserConfigBase()
{
    const QString set = qEnvironmentVariable("XDG_CONFIG_HOME");
    return QDir::isAbsolutePath(set) ? set : QDir::homePath() + QLatin1String("/.config");
}
QString UserRuntimeFolder() { return {}; }
QString UserCacheBase() { return QDir::homePath() + QLatin1String("/.cache"); }
QStringList DataFolders() { return {}; }
QStringList MessageLanguages() { return {}; }

void ReleaseFreeHeap() {}

void port::HoldToCallersProcessor(std::thread::native_handle_type, int&) {}

} // namespace platform
