// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rules by which the settings dialog shows the settings and writes them
// back, without any widget. The dialog applies them to its controls; a
// rebuild after a device change applies them to the settings directly, so
// both give the same result and no rebuild builds the dialog.
#include "settings/Settings.h"

#include <array>

class TSettingsHost;

namespace settings {

inline constexpr unsigned RefreshUnitMs[3] = {1000, 60000, 3600000};
inline constexpr int RefreshCountMin = 1, RefreshCountMax = 59;
inline constexpr int VisibilitySecondsMax = 100;
inline constexpr int ThresholdMax = 100;

// Every bit a check box of the display page carries, the hidden ones too.
inline constexpr quint32 DialogDisplayBits = ShowMemory | ShowBattery | ShowFloppy | ShowHardDisk | ShowNetwork
    | ShowCdDvd | ShowRamDisk | ShowMainVolume | ShowWavVolume | ShowMidiVolume | ShowCdVolume | ShowAuxVolume
    | ShowMicVolume | ShowStatusBar;

// The refresh interval as the page shows it: the largest unit it reaches
// (0 seconds, 1 minutes, 2 hours) and the whole count of it, within 1..59.
struct RefreshField {
    int Count = RefreshCountMin;
    int Unit = 0;
};
RefreshField RefreshFieldOf(unsigned intervalMs);
// The interval written back; the count is limited to its range first.
unsigned RefreshIntervalOf(int count, int unit);

// The auto-hide delay in whole seconds, within 0..100.
int VisibilitySecondsOf(unsigned visibilityMs);

// The colour-mode item the settings select: 4 shaded, 3 uniform, else the
// threshold count; -1 when that count names no item.
int ColorModeOf(const TSettings& s);
// Writes the chosen item back; in uniform or shaded mode, or with no item,
// the threshold count keeps its value.
void TakeColorMode(TSettings& s, int mode);

// The threshold fields (S1, S2, S3) after the copy-in: each limited to
// 0..100, and in three- and two-threshold mode a lower one pulled down to
// the next higher one.
std::array<int, 3> ThresholdsAsShown(int mode, const quint8 (&thresholds)[3]);

// The display mask from the checked boxes: never empty, never the status
// bar alone; the hard disks are added then.
quint32 ChosenDisplayMaskOf(quint32 checkedBits);

// The settings of host passed through the dialog's copy-in and OK as they
// stand, applied to host; returns the display mask chosen. Stay-on-top,
// colours, the hiding zone, the texture, the open mode and the reverse
// flag come back as they went in.
quint32 DialogRoundTrip(TSettingsHost& host);

} // namespace settings
