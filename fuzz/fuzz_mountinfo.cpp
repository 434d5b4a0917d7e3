// SPDX-License-Identifier: GPL-3.0-or-later
// The mount table classification on arbitrary mountinfo text: no crash,
// and what comes out is a valid set of drives.
#include "platform/linux/DrivesLinux.h"
#include "platform/linux/MountTable.h"

#include <QSet>

#include <cstdint>
#include <cstdlib>

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));

    const QList<MountEntry> entries = parseMountInfoText(text);
    QSet<QString> points;
    for (const DriveMount& m : selectDriveMounts(entries)) {
        if (!m.entry.mountPoint.startsWith(u'/') || points.contains(m.entry.mountPoint))
            std::abort();
        points.insert(m.entry.mountPoint);
    }

    QSet<QChar> letters;
    for (const ClassifiedDrive& d : classifyMountInfo(text)) {
        if (d.letter < u'A' || d.letter > u'Z' || letters.contains(d.letter))
            std::abort();
        if (d.type < DRIVE_REMOVABLE || d.type > DRIVE_RAMDISK || !d.mountPoint.startsWith(u'/'))
            std::abort();
        letters.insert(d.letter);
    }
    return 0;
}
