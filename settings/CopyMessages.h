// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the user reads about a copy: its dialogs' words and, from the facts
// the copy engine reports (platform::CopyProblem), its messages.
#include "platform/CopyProblem.h"
#include "platform/UserTexts.h"

#include <QString>

namespace settings {

// The texts, French by default; "%1" and "%2" stand for the names given
// with each.
struct CopyTexts {
    // Progress dialog
    QString title = QStringLiteral("Copie de fichiers");
    QString copying = QStringLiteral("Copie en cours\u2026");
    QString copyingName = QStringLiteral("Copie de \u00ab\u00a0%1\u00a0\u00bb\u2026");   // %1 file name
    QString stop = QStringLiteral("Annuler");
    // Replace question: %1 the name, %2 the destination folder
    QString replaceQuestion = QStringLiteral("\u00ab\u00a0%1\u00a0\u00bb existe d\u00e9j\u00e0 dans %2.\n"
                                             "Voulez-vous le remplacer\u00a0?");
    QString replace = QStringLiteral("&Remplacer");
    QString replaceAll = QStringLiteral("Remplacer &tout");
    QString skip = QStringLiteral("&Ignorer");
    QString cancel = QStringLiteral("Annuler");
    // Errors: %1 the name, %2 the reason
    QString destinationMissing = QStringLiteral("Le dossier de destination \u00ab\u00a0%1\u00a0\u00bb n'est pas disponible.");
    QString cannotRead = QStringLiteral("Impossible de lire \u00ab\u00a0%1\u00a0\u00bb\u00a0: %2");
    QString cannotCopy = QStringLiteral("Impossible de copier \u00ab\u00a0%1\u00a0\u00bb\u00a0: %2");
    QString specialFile = QStringLiteral("\u00ab\u00a0%1\u00a0\u00bb est un fichier sp\u00e9cial et ne peut pas \u00eatre copi\u00e9.");
    // Several special files passed over: this, then one name a line
    QString specialFilesSkipped = QStringLiteral("Ces fichiers sp\u00e9ciaux n'ont pas \u00e9t\u00e9 copi\u00e9s\u00a0:");
    QString andMore = QStringLiteral("\u2026 et %1 autres.");   // %1 how many names are not listed
    QString intoItself = QStringLiteral("Le dossier \u00ab\u00a0%1\u00a0\u00bb ne peut pas \u00eatre copi\u00e9 dans lui-m\u00eame.");
    QString folderOverFile = QStringLiteral("Impossible de copier le dossier \u00ab\u00a0%1\u00a0\u00bb\u00a0: un fichier de ce nom "
                                            "existe d\u00e9j\u00e0 dans la destination.");
    QString fileOverFolder = QStringLiteral("Impossible de copier \u00ab\u00a0%1\u00a0\u00bb\u00a0: un dossier de ce nom "
                                            "existe d\u00e9j\u00e0 dans la destination.");
    QString cannotCreateFolder = QStringLiteral("Impossible de cr\u00e9er le dossier \u00ab\u00a0%1\u00a0\u00bb\u00a0: %2");
    QString cannotReadFolder = QStringLiteral("Impossible de lire le dossier \u00ab\u00a0%1\u00a0\u00bb\u00a0: %2");
    QString cannotReadLink = QStringLiteral("Impossible de lire le lien \u00ab\u00a0%1\u00a0\u00bb\u00a0: %2");
    QString cannotCopyLink = QStringLiteral("Impossible de copier le lien \u00ab\u00a0%1\u00a0\u00bb\u00a0: %2");
    // Reasons
    QString noSpace = QStringLiteral("il n'y a pas assez d'espace libre sur la destination.");
    QString readOnly = QStringLiteral("la destination est en lecture seule.");
    QString denied = QStringLiteral("acc\u00e8s refus\u00e9.");
    QString gone = QStringLiteral("le fichier ou le dossier n'existe plus.");
    QString ioError = QStringLiteral("une erreur d'entr\u00e9e/sortie s'est produite.");
    QString nameTooLong = QStringLiteral("le nom est trop long pour la destination.");
    QString notAccepted = QStringLiteral("la destination n'accepte pas ce nom ou ce type de fichier.");
    QString tooLarge = QStringLiteral("le fichier est trop gros pour la destination.");
    QString otherError = QStringLiteral("erreur %1.");   // %1 the system's error number
};

// The whole text of one problem.
QString DescribeCopyProblem(const platform::CopyProblem& problem, const CopyTexts& texts);
// A short reason for a system error number.
QString CopyErrorReason(int err, const CopyTexts& texts);
// What the platform layer's copy dialogs take: their words, and the
// messages worded from texts.
platform::CopyTexts PlatformCopyTexts(const CopyTexts& texts);

} // namespace settings
