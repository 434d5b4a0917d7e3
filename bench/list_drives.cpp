// SPDX-License-Identifier: GPL-3.0-or-later
// Prints the mount point of each drive Dorvane shows with a display mask
// (default: removable, fixed, network and CD/DVD drives), one a line, so a
// peer monitor can be given the same drives.
#include "platform/Drives.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Kiblor"));
    bool ok = false;
    const quint32 mask = argc > 1 ? QString::fromLocal8Bit(argv[1]).toUInt(&ok, 0) : 61;
    if (argc > 1 && !ok)
        return 2;
    static const struct { unsigned type; quint32 bit; } kinds[] = {
        {platform::DRIVE_REMOVABLE, 4}, {platform::DRIVE_FIXED, 8}, {platform::DRIVE_REMOTE, 16},
        {platform::DRIVE_CDROM, 32},    {platform::DRIVE_RAMDISK, 64},
    };
    platform::Drives& drv = platform::drives();
    const quint32 letters = drv.GetLogicalDrives();
    QTextStream out(stdout);
    for (int n = 0; n < 26; ++n) {
        if (!(letters >> n & 1))
            continue;
        const QChar letter(u'A' + n);
        const unsigned type = drv.GetDriveType(QString(letter) + QStringLiteral(":\\"));
        for (const auto& k : kinds)
            if (k.type == type && (mask & k.bit)) {
                const QString mount = drv.MountPoint(letter);
                if (!mount.isEmpty())
                    out << mount << '\n';
            }
    }
    return 0;
}
