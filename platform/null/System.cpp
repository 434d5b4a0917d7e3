// The rest of the null port: no window manager, no data folders, no device
// events, nothing to give back to the system.
#include "platform/DataPaths.h"
#include "platform/Desktop.h"
#include "platform/DeviceMonitor.h"
#include "platform/System.h"

#include <QCoreApplication>
#include <QDir>

namespace platform {

void PrepareGuiPlatform() {}
void SetNoTaskbarEntry(QWidget*) {}
QMargins WindowFrame(const QWidget*) { return {}; }

QString ExecutablePath()
{
    return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
}

QString UserConfigFolder() { return QDir::homePath() + QLatin1String("/.dorvane"); }
QStringList DataFolders() { return {}; }
QStringList MessageLanguages() { return {}; }

DeviceMonitor* CreateDeviceMonitor(QObject* parent) { return new DeviceMonitor(parent); }

void ReleaseFreeHeap() {}

} // namespace platform
