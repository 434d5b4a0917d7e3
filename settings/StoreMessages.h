// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the user reads about the settings file: the store reports facts
// (platform::StoreProblem), and these texts put them into words.
#include "platform/Registry.h"

#include <QString>

class TIniFile;

namespace settings {

// The texts, French by default; "%1" and "%2" stand for the names given
// with each.
struct StoreTexts {
    // Damaged: the first text (%1 the file, or atLine; %2 a syntax reason),
    // a blank, then what was done with it.
    QString unreadable = QStringLiteral("Le fichier de r\u00e9glages %1 est illisible (%2).");
    QString atLine = QStringLiteral("%1, ligne %2");
    QString keptAs = QStringLiteral("Il a \u00e9t\u00e9 conserv\u00e9 sous %1\u00a0; les r\u00e9glages par d\u00e9faut sont utilis\u00e9s.");
    QString defaultsUsed = QStringLiteral("Les r\u00e9glages par d\u00e9faut sont utilis\u00e9s.");
    // The same met by a save: the settings in memory replace it.
    QString keptAsSaved = QStringLiteral("Il a \u00e9t\u00e9 conserv\u00e9 sous %1\u00a0; les r\u00e9glages en cours sont enregistr\u00e9s \u00e0 sa place.");
    QString savedInPlace = QStringLiteral("Les r\u00e9glages en cours sont enregistr\u00e9s \u00e0 sa place.");
    // Not read, or not written: %1 the file, %2 a system reason.
    QString cannotRead = QStringLiteral("Le fichier de r\u00e9glages %1 ne peut pas \u00eatre lu\u00a0: %2");
    QString leftAsIs = QStringLiteral("Il reste tel quel\u00a0; les r\u00e9glages par d\u00e9faut sont utilis\u00e9s sans le remplacer.");
    QString cannotWrite = QStringLiteral("Le fichier de r\u00e9glages %1 ne peut pas \u00eatre enregistr\u00e9\u00a0: %2");
    QString notSaved = QStringLiteral("Les r\u00e9glages ne sont pas enregistr\u00e9s\u00a0; le fichier reste tel quel.");
    // A termination before the window was up; one the program did not
    // answer in time.
    QString stoppedAtStart = QStringLiteral("Arr\u00eat demand\u00e9 pendant le d\u00e9marrage\u00a0: les r\u00e9glages ne sont pas enregistr\u00e9s.");
    QString stoppedUnanswered = QStringLiteral("Arr\u00eat demand\u00e9 sans r\u00e9ponse du programme\u00a0: les r\u00e9glages ne sont pas enregistr\u00e9s.");
    // Syntax reasons
    QString notAStore = QStringLiteral("ce n'est pas un fichier de r\u00e9glages");
    QString notAFile = QStringLiteral("ce n'est pas un fichier ordinaire");
    QString notText = QStringLiteral("il contient des donn\u00e9es binaires ou un texte qui n'est pas en UTF-8");
    QString tooLarge = QStringLiteral("il est trop gros");
    QString badLine = QStringLiteral("erreur de syntaxe");
    // System reasons
    QString diskFull = QStringLiteral("le disque est plein.");
    QString readOnly = QStringLiteral("le syst\u00e8me de fichiers est en lecture seule.");
    QString denied = QStringLiteral("acc\u00e8s refus\u00e9.");
    QString tooManyFiles = QStringLiteral("trop de fichiers sont ouverts.");
    QString noMemory = QStringLiteral("m\u00e9moire insuffisante.");
    QString ioError = QStringLiteral("erreur d'entr\u00e9e/sortie.");
    QString otherError = QStringLiteral("erreur du syst\u00e8me %1 (%2).");   // %1 its number, %2 its own text
};

// Each text from ini, or its default.
StoreTexts ReadStoreTexts(const TIniFile& ini);
// The texts in use: set once at start, before the settings are read.
void SetStoreTexts(const StoreTexts& texts);
const StoreTexts& storeTexts();

// Where a problem was met: reading the settings, or saving them.
enum class StoreStage { Load, Save };

// The whole text of one problem.
QString DescribeStoreProblem(const platform::StoreProblem& problem, StoreStage stage);
// A failed save: the store's own message, then on the next line which
// file and why, when the store said.
QString DescribeSaveError(const platform::ERegistryException& e);

} // namespace settings
