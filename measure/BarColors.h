// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bar colour rule, shared by the updaters and the settings dialog's
// test gauge.
#include "gauge/ColorNames.h"
#include <QtGlobal>

class TDefautJaugeRix;

// Index into the band colours: the first i < thresholdsInUse (0..3) with
// position < thresholds[i], else thresholdsInUse. Thresholds are taken in
// index order, unsorted; a position equal to a threshold is in the band above.
int BandColorIndex(int position, int thresholdsInUse, const int thresholds[3]);

namespace measure {

// The colour settings the rule reads, as the settings record holds them.
struct BarColorRule {
    bool ShadingEnabled = false;
    bool OneColorOnly = false;
    quint8 ThresholdCount = 0;
    quint8 Thresholds[3] = {0, 0, 0};
    TColor Colors[5] = {0, 0, 0, 0, 0};
};

// Sets the gauge's bar colour from its position; a textured bar keeps its own.
void ChooseCoulBarre(TDefautJaugeRix* gauge, const BarColorRule& rule);

} // namespace measure
