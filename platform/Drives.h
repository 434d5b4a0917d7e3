// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Logical drives as letters A..Z over the mounted filesystems.
#include <QString>
#include <QtGlobal>

namespace platform {

enum : unsigned {
    DRIVE_UNKNOWN = 0,
    DRIVE_NO_ROOT_DIR = 1,
    DRIVE_REMOVABLE = 2,
    DRIVE_FIXED = 3,
    DRIVE_REMOTE = 4,
    DRIVE_CDROM = 5,
    DRIVE_RAMDISK = 6,
};

class Drives {
public:
    virtual ~Drives() = default;
    virtual quint32 GetLogicalDrives() = 0;                       // bit n = letter 'A' + n
    virtual unsigned GetDriveType(const QString& rootPath) = 0;   // rootPath like "C:\\"
    virtual bool GetVolumeInformation(const QString& rootPath, QString& volumeName) = 0;
    virtual bool GetDiskFreeSpaceEx(const QString& rootPath, quint64& freeToCaller,
                                    quint64& totalBytes, quint64& totalFree) = 0;
    virtual QString MountPoint(QChar letter) = 0;                  // empty when the letter is not a drive
};

Drives& drives();               // the current implementation (the system's by default)
void setDrives(Drives* fake);   // nullptr restores the system's

} // namespace platform
