// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The keyboard's way to what the mouse does on the gauges: Menu and
// Shift+F10 open the settings as a right click does, Return (or Enter) on a
// drive gauge opens the drive as a double click does, Space refreshes as a
// left click does, and the arrow keys move between the gauges. Tab is Qt's.
class QKeyEvent;
class TPrinc;

// Installs it on the window; the window owns it.
void InstallKeyboardRoad(TPrinc* window);

// The road itself: true when the key was one of the window's.
bool HandleWindowKey(TPrinc* window, const QKeyEvent* key);
