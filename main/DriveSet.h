// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a gauge set shows of the drives: a rebuild is due only when this
// changes, not for every event that might have changed it.
#include <QList>
#include <QString>
#include <QtGlobal>

namespace platform { class Drives; }

struct TShownDrive {
    char Letter = 0;
    unsigned Type = 0;
    QString MountPoint;
    QString Volume;       // the name the gauge shows; empty when unread
    bool operator==(const TShownDrive&) const = default;
};

struct TShownDrives {
    quint32 DisplayMask = 0;
    QList<TShownDrive> Drives;
    bool operator==(const TShownDrives&) const = default;
};

// The drives of logicalDrives (as GetLogicalDrives gave them) that mask
// shows, and those of an unknown type, which a build reports. Reads no
// table of its own.
TShownDrives ShownDrives(platform::Drives& drives, quint32 logicalDrives, quint32 mask);
