// SPDX-License-Identifier: GPL-3.0-or-later
// The null port: every piece is there and finds nothing. A new port starts
// as a copy of this folder and replaces one piece at a time.
#include "platform/Port.h"

#include "platform/Audio.h"
#include "platform/DataPaths.h"
#include "platform/Desktop.h"
#include "platform/DeviceMonitor.h"
#include "platform/Drives.h"
#include "platform/PerfData.h"
#include "platform/Shell.h"
#include "platform/System.h"
#include "platform/common/PerfBlockWriter.h"
#include "platform/posix/InstanceLock.h"
#include "platform/xdg/BaseFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>

namespace platform {

namespace {

// No drive exists here: the mask of drives has no bit set, and asking about one by path gives
// DRIVE_NO_ROOT_DIR. The queries that return false leave their reference arguments as the caller
// passed them, so the result must be tested before they are read.
class NullDrives : public Drives {
public:
    quint32 GetLogicalDrives() override { return 0; }
    unsigned GetDriveType(const QString&) override { return DRIVE_NO_ROOT_DIR; }
    bool GetVolumeInformation(const QString&, QString&) override { return false; }
    bool GetDiskFreeSpaceEx(const QString&, quint64&, quint64&, quint64&) override { return false; }
    QString MountPoint(QChar) override { return {}; }
};

// Both calls fail without writing to the structure, so its fields mean nothing after a false.
class NullSystemInfo : public SystemInfo {
public:
    bool GlobalMemoryStatusEx(MEMORYSTATUSEX*) override { return false; }
    bool GetSystemPowerStatus(SYSTEM_POWER_STATUS*) override { return false; }
};

// A port gives the processors' idle ticks; the block is written for it.
class NoProcessorTicks : public ProcessorTickReader {
public:
    bool Read(ProcessorTicks&) override { return false; }
};

// A failed GetVolume leaves the level behind the pointer untouched, the pointer itself is never
// read, so null does no harm.
class NullWaveOut : public WaveOut {
public:
    bool GetVolume(quint32*) override { return false; }
    bool SetVolume(quint32) override { return false; }
};

class NullShell : public Shell {
public:
    bool ShellExecute(QWidget*, const QString&, const QString&) override { return false; }
    void CopyFiles(QWidget*, const QStringList&, const QString&) override {}
};

// No device events: the gauge set is built once.
class NullDeviceMonitors : public DeviceMonitors {
public:
    // The base class serves as the monitor, and the parent is handed on to it; nothing here keeps
    // the pointer.
    DeviceMonitor* Create(QObject* parent) override { return new DeviceMonitor(parent); }
};

// No window manager, no data folders.
class NullDesktop : public Desktop {
public:
    // The locks ask paths for a folder on later Acquire calls, so it must outlive this object.
    explicit NullDesktop(DataPaths& paths);
    void PrepareGuiPlatform() override;
    bool DrawsOwnCaption() override;
    bool AcquireSingleInstance(const QString& name) override;
    void ReleaseSingleInstances() override;
    void SetNoTaskbarEntry(QWidget* window) override;
    void SetFixedOnEveryDesktop(QWidget* window) override;
    QMargins WindowFrame(const QWidget* window) override;
    QEvent::Type WindowFrameChangeEvent() override;
    bool PointerButtonDown() override;
    bool CanPlaceWindows() override;
    std::unique_ptr<IconThemeCheck> NewIconThemeCheck() override;

private:
    // Destroying the desktop releases every lock still held, which lets another instance start.
    InstanceLocks locks_;
};

class NullDataPaths : public DataPaths {
public:
    QString ExecutablePath() override;
    QString UserConfigFolder() override;
    QString UserConfigBase() override;
    QString UserRuntimeFolder() override;
    QString UserCacheBase() override;
    QStringList DataFolders() override;
    QStringList MessageLanguages() override;
};

class AnyIcon : public IconThemeCheck {
public:
    // No theme is looked at, so no icon name is ruled out.
    bool MayHave(const QString&) const override { return true; }   // the loader decides
};

NullDesktop::NullDesktop(DataPaths& paths) : locks_(paths) {}

void NullDesktop::PrepareGuiPlatform() {}
bool NullDesktop::DrawsOwnCaption() { return false; }
// False only when another holder has the lock. A name already held gives true, and so does a lock
// file that cannot be opened.
bool NullDesktop::AcquireSingleInstance(const QString& name) { return locks_.Acquire(name); }
void NullDesktop::ReleaseSingleInstances() { locks_.ReleaseAll(); }
void NullDesktop::SetNoTaskbarEntry(QWidget*) {}
void NullDesktop::SetFixedOnEveryDesktop(QWidget*) {}
QMargins NullDesktop::WindowFrame(const QWidget*) { return {}; }
QEvent::Type NullDesktop::WindowFrameChangeEvent()
{
    // Each registerEventType call reserves a new number, so the static keeps one for the whole
    // run; without it, two calls would give types that never compare equal.
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}
bool NullDesktop::CanPlaceWindows() { return true; }
// Qt's record, built from the mouse events this program received, not a query of the device.
bool NullDesktop::PointerButtonDown() { return QGuiApplication::mouseButtons() != Qt::NoButton; }
std::unique_ptr<IconThemeCheck> NullDesktop::NewIconThemeCheck() { return std::make_unique<AnyIcon>(); }

QString NullDataPaths::ExecutablePath()
{
    // Qt needs the application object to work out the path, so the answer is empty before it is
    // built.
    return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
}

// Only names the folder and does not create it: a base of /tmp/cfg gives /tmp/cfg/dorvane.
QString NullDataPaths::UserConfigFolder() { return UserConfigBase() + QLatin1String("/dorvane"); }
// The environment's folder when it names one, as the test harness does to
// keep every run away from the real home; the settings store looks there too.
QString NullDataPaths::UserConfigBase() { return xdg::ConfigHome(); }
// Being empty, it sends the instance lock on to a folder under the temporary one, such as
// dorvane-1000 for user 1000.
QString NullDataPaths::UserRuntimeFolder() { return {}; }
// The instance lock falls back to a folder in here when the temporary one is refused.
QString NullDataPaths::UserCacheBase() { return QDir::homePath() + QLatin1String("/.cache"); }
QStringList NullDataPaths::DataFolders() { return {}; }
QStringList NullDataPaths::MessageLanguages() { return {}; }

} // namespace

namespace port {

std::unique_ptr<Drives> makeDrives() { return std::make_unique<NullDrives>(); }
std::unique_ptr<SystemInfo> makeSystemInfo() { return std::make_unique<NullSystemInfo>(); }
std::unique_ptr<PerfDataSource> makePerfDataSource()
{
    // The writer takes ownership of the reader, whose every Read fails.
    return std::make_unique<PerfBlockWriter>(std::make_unique<NoProcessorTicks>());
}
std::unique_ptr<WaveOut> makeWaveOut() { return std::make_unique<NullWaveOut>(); }
std::unique_ptr<Shell> makeShell() { return std::make_unique<NullShell>(); }
// Borrows the shared data paths rather than making its own.
std::unique_ptr<Desktop> makeDesktop() { return std::make_unique<NullDesktop>(seamDataPaths()); }
std::unique_ptr<DataPaths> makeDataPaths() { return std::make_unique<NullDataPaths>(); }
std::unique_ptr<DeviceMonitors> makeDeviceMonitors() { return std::make_unique<NullDeviceMonitors>(); }

} // namespace port

} // namespace platform
