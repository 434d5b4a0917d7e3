// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The texts of the copy dialogs and of the settings file's error box, read
// from the language file and handed to the platform layer.
#include "platform/UserTexts.h"

class TIniFile;

// Each text from ini, or its built-in French default.
platform::CopyTexts ReadCopyTexts(const TIniFile& ini);
platform::StoreTexts ReadStoreTexts(const TIniFile& ini);

// Reads the language file and gives the platform layer its texts. Called
// once at start, before the settings are loaded.
void LoadPlatformTexts();
