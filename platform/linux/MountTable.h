// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading /proc/self/mountinfo and picking the mounts a user sees as drives.
// Nothing here touches /sys or a device: it works on the table alone.
#include <QByteArray>
#include <QList>
#include <QString>

namespace platform {

struct MountEntry {
    int id = 0;
    int parentId = 0;
    unsigned major = 0;
    unsigned minor = 0;
    QString root;         // folder of the filesystem mounted here, "/" for all of it
    QString mountPoint;   // escapes (\040 ...) decoded
    QByteArray mountPointBytes;   // only when the folder's name is not UTF-8: the kernel's bytes
                                  // (mountPoint then shows replacement characters)
    QString fsType;
    QString source;
    QString fsOptions;    // superblock options
    bool network = false; // a network filesystem type (NFS of any version, 9P, SMB...)
};

// Both give an empty list when nothing can be read; malformed lines are skipped.
QList<MountEntry> parseMountInfoFile(const QString& path, bool* ok = nullptr);
QList<MountEntry> parseMountInfoText(const QByteArray& text);

enum class MountClass {
    Root,       // the filesystem on "/"
    Local,      // a block filesystem: fixed or removable, /sys decides
    Remote,
    Optical,
    RamDisk,
    Floppy,
};

struct DriveMount {
    MountEntry entry;
    MountClass cls = MountClass::Local;
    int floppyUnit = -1;   // n of /dev/fdN
};

// The drive mounts in table order: pseudo and system mounts, images, layers,
// bind mounts of files or subfolders, hidden mounts and repeats left out.
// There is always one Root mount on "/", from the table or standing in for it.
QList<DriveMount> selectDriveMounts(const QList<MountEntry>& entries);

bool isRemoteFsType(const QString& fsType);

// The mount point for system calls, byte for byte as the kernel named it.
QByteArray mountPointPath(const MountEntry& e);

} // namespace platform
