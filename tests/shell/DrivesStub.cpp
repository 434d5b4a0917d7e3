// Stands in for the drive layer when it is not built: only fakes exist.
#include "platform/Drives.h"

namespace platform {
namespace {
class NoDrives : public Drives {
public:
    quint32 GetLogicalDrives() override { return 0; }
    unsigned GetDriveType(const QString&) override { return DRIVE_NO_ROOT_DIR; }
    bool GetVolumeInformation(const QString&, QString&) override { return false; }
    bool GetDiskFreeSpaceEx(const QString&, quint64&, quint64&, quint64&) override { return false; }
    QString MountPoint(QChar) override { return {}; }
};
Drives* g_drives = nullptr;
} // namespace

Drives& drives()
{
    static NoDrives none;
    return g_drives ? *g_drives : none;
}

void setDrives(Drives* fake) { g_drives = fake; }
} // namespace platform
