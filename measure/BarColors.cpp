// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/BarColors.h"
#include "gauge/DefautJaugeRix.h"

int BandColorIndex(int position, int thresholdsInUse, const int thresholds[3])
{
    const int n = thresholdsInUse < 0 ? 0 : thresholdsInUse > 3 ? 3 : thresholdsInUse;
    for (int i = 0; i < n; ++i)
        if (position < thresholds[i])
            return i;
    return n;
}

namespace measure {

void ChooseCoulBarre(TDefautJaugeRix* gauge, const BarColorRule& rule)
{
    // A textured bar has no colour to choose; this wins over the uniform one.
    if (rule.ShadingEnabled)
        return;
    if (rule.OneColorOnly) {
        gauge->SetCoulBarre(rule.Colors[4]);
        return;
    }
    // ThresholdCount 0..2 means three..one thresholds; a larger stored value
    // means none.
    const int inUse = rule.ThresholdCount >= 3 ? 0 : 3 - rule.ThresholdCount;
    const int thresholds[3] = {rule.Thresholds[0], rule.Thresholds[1], rule.Thresholds[2]};
    gauge->SetCoulBarre(rule.Colors[BandColorIndex(gauge->Position(), inUse, thresholds)]);
}

} // namespace measure
