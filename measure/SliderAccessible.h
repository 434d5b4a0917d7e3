// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What assistive tools read of a track bar: its value in whole units of its
// own range, so that a bar over a byte count reads the percentage it
// stands for, and every figure as the double the accessibility bus expects.
class QSlider;

namespace measure {

// A value v of the bar reads v / unit (unit 1 for a bar of 0..100). The
// bar's name and description stay the caller's.
void TellValueInUnits(QSlider* bar, int unit);

} // namespace measure
