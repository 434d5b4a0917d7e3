// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings in the per-user store, and the start-at-login entry.
#include "measure/MainTexts.h"
#include "settings/SettingsHost.h"

namespace settings {

// Reads the record, the window's place, style and timer intervals; a first
// start (no key) gives the defaults, centred on the primary screen. False
// when the store could not be read at all: the defaults are in place then,
// and a save must not write them over the user's file.
bool LoadSettings(TStoredWindow& w);
// Writes them back, unless known is false (a load that stopped half-way or
// could not read), and keeps the start-at-login entry in step with
// AutoLaunch. A failed write raises the store's message, with the file and
// the reason on a second line.
void SaveSettings(TStoredWindow& w, bool known);

// The main window's texts from the language file, or their defaults.
TMainTexts LoadMainTexts();

} // namespace settings
