// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The kinds of gauge, one row each: what builds, refreshes, warns and opens
// a gauge is read from here.
#include "measure/JaugeRix.h"
#include "measure/MainTexts.h"
#include "measure/Updaters.h"

#include <QtGlobal>
#include <span>

namespace platform {
class Drives;
class SystemInfo;
}

namespace measure {

// The platform pieces an updater may read.
struct UpdateSources {
    platform::Drives& Drives;
    platform::SystemInfo& System;
};

struct GaugeKind {
    const char* Name;
    // The kind code in Lettre; 0 for drives, whose code is their letter.
    char Code;
    // The drive type that makes a gauge of this kind, -1 for the others.
    int DriveType;
    quint32 ShowBit;             // the DisplayMask bit that shows it
    int IconIndex;               // into the gauge icons, kept in Tag
    // Drives are drop targets, open on a double click and carry their letter
    // in the caption.
    bool IsDrive;
    const QString TMainTexts::* CreationText;   // the label at creation, or none
    void (*Update)(TJaugeRix* gauge, const UpdateSources& from, const GaugeUpdate& u);
    // The status bar warning: none, the kind's text or the drive letter, at
    // a position at or below WarnAt.
    enum { NoWarning, TextWarning, LetterWarning } Warning;
    int WarnAt;
    const QString TMainTexts::* WarningText;
};

std::span<const GaugeKind> GaugeKinds();

// The kind of a gauge from its code and icon index. A letter with an icon
// index of no drive row is read as a fixed drive.
const GaugeKind& KindOf(char code, int iconIndex);
inline const GaugeKind& KindOf(const TJaugeRix* g) { return KindOf(g->Lettre, g->Tag); }

// The drive row for a drive type, or none (unknown types are not shown).
const GaugeKind* KindOfDriveType(int driveType);

// Whether the refresh pass reads the gauge: floppies A and B are read only
// on a double click.
bool RefreshedByPass(const TJaugeRix* g);

} // namespace measure
