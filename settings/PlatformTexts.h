// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The texts of the copy dialogs, read from the language file and handed to
// the platform layer, and those of the settings file's messages.
#include "settings/CopyMessages.h"

class TIniFile;

// Each text from ini, or its built-in French default.
settings::CopyTexts ReadCopyTexts(const TIniFile& ini);

// Reads the language file for the copy and settings file texts. Called
// once at start, before the settings are loaded.
void LoadPlatformTexts();
