// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The gauge updaters of the refresh pass: each sets one gauge from what the
// platform reports.
#include "measure/BarColors.h"
#include "measure/JaugeRix.h"
#include "measure/MainTexts.h"

#include <QFont>

namespace platform {
class Drives;
class SystemInfo;
}

namespace measure {

// What an updater reads besides its gauge and the platform.
struct GaugeUpdate {
    const TMainTexts& Texts;
    BarColorRule Colors;
    bool Reverse = false;        // drives show the used share instead of the free one
    const QFont& Font;           // the window's, which the drive caption is cut to
};

void UpdateLecteur(TJaugeRix* gauge, platform::Drives& drives, const GaugeUpdate& u);
// Before a refresh pass: the drives it reads are asked side by side.
void PrepareDriveQueries(const QList<TJaugeRix*>& gauges, platform::Drives& drives);
void UpdateMemoire(TJaugeRix* gauge, platform::SystemInfo& system, const GaugeUpdate& u);
void UpdateBatterie(TJaugeRix* gauge, platform::SystemInfo& system, const GaugeUpdate& u);

} // namespace measure
