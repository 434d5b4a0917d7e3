// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/DialogRules.h"

#include "settings/SettingsHost.h"

#include <QtGlobal>

#include <algorithm>

namespace settings {

// Converts between stored settings and the coarser values the dialog's controls can hold, so a
// pass there and back rounds and clamps. DialogRoundTrip chains the other functions on a host's
// record and timers; the colour mode is worked out first because the thresholds depend on it. Only
// an interval that is a whole count of its unit survives unchanged: 90000 ms shows as 1 minute and
// returns as 60000.
RefreshField RefreshFieldOf(unsigned intervalMs)
{
    RefreshField f;
    f.Unit = intervalMs >= RefreshUnitMs[2] ? 2 : intervalMs >= RefreshUnitMs[1] ? 1 : 0;
    f.Count = int(qBound<unsigned>(RefreshCountMin, intervalMs / RefreshUnitMs[f.Unit], RefreshCountMax));
    return f;
}

unsigned RefreshIntervalOf(int count, int unit)
{
    return unsigned(qBound(RefreshCountMin, count, RefreshCountMax)) * RefreshUnitMs[qBound(0, unit, 2)];
}

int VisibilitySecondsOf(unsigned visibilityMs)
{
    return int(std::min<unsigned>(visibilityMs / 1000, VisibilitySecondsMax));
}

int ColorModeOf(const TSettings& s)
{
    // Shading outranks the uniform flag, so with both set TakeColorMode then clears the uniform
    // one.
    if (s.ShadingEnabled)
        return 4;
    if (s.OneColorOnly)
        return 3;
    return s.ThresholdCount <= 4 ? s.ThresholdCount : -1;
}

void TakeColorMode(TSettings& s, int mode)
{
    s.ShadingEnabled = mode == 4;
    s.OneColorOnly = mode == 3;
    if (mode >= 0 && mode < 3)
        s.ThresholdCount = quint8(mode);
}

std::array<int, 3> ThresholdsAsShown(int mode, const quint8 (&thresholds)[3])
{
    std::array<int, 3> t{};
    for (int i = 0; i < 3; ++i)
        t[i] = std::min<int>(thresholds[i], ThresholdMax);
    // The fields are set from the top down; each change pulls the lower
    // neighbour down to it.
    if (mode == 0)
        t[1] = std::min(t[1], t[2]);
    // Runs second so that it sees the middle value already lowered: 90, 80, 50 in mode 0 becomes
    // 50, 50, 50, while mode 1 leaves the third field out.
    if (mode == 0 || mode == 1)
        t[0] = std::min(t[0], t[1]);
    return t;
}

quint32 ChosenDisplayMaskOf(quint32 checkedBits)
{
    quint32 mask = checkedBits & DialogDisplayBits;
    if (mask == 0 || mask == ShowStatusBar)
        mask |= ShowHardDisk;
    return mask;
}

quint32 DialogRoundTrip(TSettingsHost& host)
{
    TSettings& s = host.SettingsRecord();
    const int mode = ColorModeOf(s);
    TakeColorMode(s, mode);

    if (s.AutoHide)
        host.SetVisibilityTime(unsigned(VisibilitySecondsOf(host.VisibilityTime())) * 1000u);

    const std::array<int, 3> t = ThresholdsAsShown(mode, s.Thresholds);
    for (int i = 0; i < 3; ++i)
        s.Thresholds[i] = quint8(t[i]);

    const RefreshField f = RefreshFieldOf(host.RefreshInterval());
    host.SetRefreshInterval(RefreshIntervalOf(f.Count, f.Unit));

    // The mask is only returned; the record's own DisplayMask is left as it was.
    return ChosenDisplayMaskOf(s.DisplayMask);
}

} // namespace settings
