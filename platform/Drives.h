// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Logical drives as letters A..Z over the mounted filesystems.
#include <QByteArray>
#include <QString>
#include <QStringList>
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
    // The same for system calls: the bytes of a name that is not UTF-8 (the
    // text above shows replacement characters for them).
    virtual QByteArray MountPointBytes(QChar letter) { return MountPoint(letter).toUtf8(); }
    // The space queries of these drives may start now, side by side, for
    // the GetDiskFreeSpaceEx calls that follow: drives that hang then cost
    // a pass one wait in all. A hint; by default nothing.
    virtual void PrepareDiskFreeSpace(const QStringList& rootPaths) { Q_UNUSED(rootPaths); }
};

Drives& drives();               // the current implementation (the system's by default)
void setDrives(Drives* fake);   // nullptr restores the system's

} // namespace platform
