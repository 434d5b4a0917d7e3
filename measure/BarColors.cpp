#include "measure/BarColors.h"
#include "main/Principal.h"

int BandColorIndex(int position, int thresholdsInUse, const int thresholds[3])
{
    const int n = thresholdsInUse < 0 ? 0 : thresholdsInUse > 3 ? 3 : thresholdsInUse;
    for (int i = 0; i < n; ++i)
        if (position < thresholds[i])
            return i;
    return n;
}

void TPrinc::ChooseCoulBarre(TDefautJaugeRix* gauge) const
{
    // A textured bar has no colour to choose; this wins over the uniform one.
    if (Settings.ShadingEnabled)
        return;
    if (Settings.OneColorOnly) {
        gauge->SetCoulBarre(Settings.Colors[4]);
        return;
    }
    // ThresholdCount 0..2 means three..one thresholds; a larger stored value
    // means none.
    const int inUse = Settings.ThresholdCount >= 3 ? 0 : 3 - Settings.ThresholdCount;
    const int thresholds[3] = {Settings.Thresholds[0], Settings.Thresholds[1], Settings.Thresholds[2]};
    gauge->SetCoulBarre(Settings.Colors[BandColorIndex(gauge->Position(), inUse, thresholds)]);
}
