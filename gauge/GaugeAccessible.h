// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How assistive tools see a gauge, inside the gauge unit only: a progress
// bar named by its caption, free amount and capacity, whose value is its
// position, with one text child per text drawn on it (caption, free amount,
// capacity, percentage) where it is drawn, so that a screen reader's review
// of the window reads the gauge as it looks.
class TDefautJaugeRix;

void installAccessibleFactory();
void removeAccessibleFactory();

// Told by the setters. A value change is told only by the gauge that has
// the focus: a screen reader speaks the progress of any bar it is told of,
// and every refresh would make it break in.
void GaugeValueChanged(TDefautJaugeRix* gauge);
void GaugeTextsChanged(TDefautJaugeRix* gauge, bool caption);
