// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings in the per-user store, and the start-at-login entry.
#include "measure/MainTexts.h"
#include "settings/SettingsHost.h"

namespace settings {

// Reads the record, the window's place, style and timer intervals; a first
// start (no key) gives the defaults, centred on the primary screen.
void LoadSettings(TStoredWindow& w);
// Writes them back, unless known is false (a load that stopped half-way),
// and keeps the start-at-login entry in step with AutoLaunch.
void SaveSettings(TStoredWindow& w, bool known);

// The main window's texts from the language file, or their defaults.
TMainTexts LoadMainTexts();

} // namespace settings
