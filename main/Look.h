// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's look under any style: its texts keep their contrast while
// another window is active, and the volume rows' handles fit their rows.
class QSlider;
class QWidget;

// Texts of an inactive window take the active colours. Some styles dim
// them to half their contrast, and this window is inactive nearly always:
// it is looked at, not worked in. Kept across palette changes.
void KeepTextsActive(QWidget* window);

// A style whose slider handle is taller than the bar (round handles of 24
// pixels in a 15-pixel row) would show it cut: such a bar is drawn by
// Fusion, in the same palette.
void FitSliderHandle(QSlider* bar);
