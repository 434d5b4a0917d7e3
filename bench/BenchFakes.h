// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The test fakes of the platform layer, and a set of ten drives.
#include "tests/support/FakePlatform.h"

// Ten fixed drives C..L with labels, three of them nearly full.
inline void FillTenDrives(FakeDrives& d)
{
    for (int i = 0; i < 10; ++i) {
        FakeDrive drive;
        drive.label = QStringLiteral("Volume %1").arg(i);
        drive.total = (quint64(i) + 1) * 250'000'000'000ULL;
        drive.free = (i % 3 == 0) ? drive.total / 100 : drive.total / 3;
        d.drives[QChar(u'C' + i)] = drive;
    }
}
