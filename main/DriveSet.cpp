// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/DriveSet.h"

#include "measure/GaugeKinds.h"
#include "platform/Drives.h"

TShownDrives ShownDrives(platform::Drives& drives, quint32 logicalDrives, quint32 mask)
{
    TShownDrives out;
    out.DisplayMask = mask;
    for (int n = 0; logicalDrives != 0 && n < 26; ++n, logicalDrives >>= 1) {
        if (!(logicalDrives & 1))
            continue;
        const char letter = char('A' + n);
        const QString root = QString(QChar::fromLatin1(letter)) + QStringLiteral(":\\");
        const unsigned type = drives.GetDriveType(root);
        const measure::GaugeKind* k = measure::KindOfDriveType(int(type));
        if (type != platform::DRIVE_UNKNOWN && !(k && (mask & k->ShowBit)))
            continue;
        TShownDrive d;
        d.Letter = letter;
        d.Type = type;
        d.MountPoint = drives.MountPoint(QChar::fromLatin1(letter));
        // A disc changed in its drive keeps letter and place, not its name.
        // Floppies are read on a double click only.
        if (type != platform::DRIVE_UNKNOWN && n >= 2 && !drives.GetVolumeInformation(root, d.Volume))
            d.Volume.clear();
        out.Drives.append(d);
    }
    return out;
}
