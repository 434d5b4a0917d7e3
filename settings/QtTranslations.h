// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Qt's own dialogs (the colour chooser, the buttons of message boxes) in
// the language of the program's texts.
#include <QString>

// The language a language file is written in: "en" for dorvane.en.INI,
// "en_US" for dorvane.en_US.INI; French ("fr") for dorvane.INI, for any
// other name, and without a file (the built-in texts are French).
QString LanguageOfFile(const QString& path);

// Installs Qt's translations for the language of the file the texts come
// from, when the system has them (Debian: qt6-translations-l10n). Call
// once the application exists.
void LoadQtTranslations();
