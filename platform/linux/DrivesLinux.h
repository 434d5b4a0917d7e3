// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Drive letters over the Linux mount table. Everything is read under a root
// folder (the mount table, /sys/block, /dev/disk) so tests can use fixture trees.
#include "platform/Drives.h"
#include "platform/common/DrivesLetterMemory.h"
#include "platform/linux/MountTable.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

struct statvfs;

namespace platform {

class LinuxDrives : public Drives {
public:
    using StatvfsFn = std::function<int(const char* path, struct statvfs* out)>;

    struct Options {
        QString root = QStringLiteral("/");  // empty: no look-up in /sys or /dev at all
        QString mountInfoPath;               // empty: <root>/proc/self/mountinfo
        std::shared_ptr<DriveLetterMemory> memory;   // null: letters kept in the process only
        StatvfsFn statvfs;                   // null: the system's
        std::chrono::milliseconds timeout{1000};     // for one space or label query
        bool probeDevices = true;            // read labels and UUIDs from the devices (libblkid)
    };

    struct Drive {
        QChar letter;
        unsigned type = DRIVE_UNKNOWN;
        QString mountPoint;  // shown; replacement characters where the name is not UTF-8
        QByteArray mountPath;   // for system calls, byte for byte
        QString source;
        QString fsType;
        QString label;       // the filesystem's own, may be empty
        QString identity;    // what the letter memory knows it by
    };

    explicit LinuxDrives(QString root = QStringLiteral("/"));
    explicit LinuxDrives(Options options);
    ~LinuxDrives() override;
    LinuxDrives(const LinuxDrives&) = delete;
    LinuxDrives& operator=(const LinuxDrives&) = delete;

    quint32 GetLogicalDrives() override;           // re-reads the mount table
    unsigned GetDriveType(const QString& rootPath) override;
    bool GetVolumeInformation(const QString& rootPath, QString& volumeName) override;
    bool GetDiskFreeSpaceEx(const QString& rootPath, quint64& freeToCaller,
                            quint64& totalBytes, quint64& totalFree) override;
    QString MountPoint(QChar letter) override;
    QByteArray MountPointBytes(QChar letter) override;
    void PrepareDiskFreeSpace(const QStringList& rootPaths) override;

    // Takes this table as the current one instead of reading the file.
    void refresh(const QList<MountEntry>& entries);
    // The drives of the last table read, in letter order.
    QList<Drive> currentDrives() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

struct ClassifiedDrive {
    QChar letter;
    unsigned type = DRIVE_UNKNOWN;
    QString mountPoint;
};

// The drives a mountinfo text stands for, with fresh letters; reads nothing else.
QList<ClassifiedDrive> classifyMountInfo(const QByteArray& mountInfoText);

} // namespace platform
