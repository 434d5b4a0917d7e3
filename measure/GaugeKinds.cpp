// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/GaugeKinds.h"
#include "measure/DisplayBits.h"
#include "platform/Drives.h"

namespace measure {

namespace {

// Adapters that give the three updaters the one signature the Update column needs; each hands on
// only the platform object its updater reads.
void Memory(TJaugeRix* g, const UpdateSources& from, const GaugeUpdate& u) { UpdateMemoire(g, from.System, u); }
void Battery(TJaugeRix* g, const UpdateSources& from, const GaugeUpdate& u) { UpdateBatterie(g, from.System, u); }
void Drive(TJaugeRix* g, const UpdateSources& from, const GaugeUpdate& u) { UpdateLecteur(g, from.Drives, u); }

// Shared by the five drive rows; the label stands until UpdateLecteur replaces it.
constexpr auto Wait = &TMainTexts::DriveWaitText;

// A full disc reads close to 0 %: CD/DVD drives are never listed.
const GaugeKind Kinds[] = {
    {"memory", '@', -1, ShowMemory, 5, false, &TMainTexts::MemoryText, Memory,
     GaugeKind::TextWarning, 10, &TMainTexts::MemWarningText},
    {"battery", '#', -1, ShowBattery, 0, false, nullptr, Battery,
     GaugeKind::TextWarning, 10, &TMainTexts::BattWarningText},
    {"removable drive", 0, platform::DRIVE_REMOVABLE, ShowFloppy, 1, true, Wait, Drive,
     GaugeKind::LetterWarning, 2, nullptr},
    {"fixed drive", 0, platform::DRIVE_FIXED, ShowHardDisk, 2, true, Wait, Drive,
     GaugeKind::LetterWarning, 2, nullptr},
    {"network drive", 0, platform::DRIVE_REMOTE, ShowNetwork, 3, true, Wait, Drive,
     GaugeKind::LetterWarning, 2, nullptr},
    {"CD or DVD drive", 0, platform::DRIVE_CDROM, ShowCdDvd, 4, true, Wait, Drive,
     GaugeKind::NoWarning, 0, nullptr},
    {"RAM disk", 0, platform::DRIVE_RAMDISK, ShowRamDisk, 5, true, Wait, Drive,
     GaugeKind::LetterWarning, 2, nullptr},
};

} // namespace

std::span<const GaugeKind> GaugeKinds()
{
    return Kinds;
}

const GaugeKind& KindOf(char code, int iconIndex)
{
    // Codes go first because icon indexes overlap: '@' with index 5 is memory, although the RAM
    // disk row has 5 too. Drive rows are skipped here, their Code being 0.
    for (const GaugeKind& k : Kinds)
        if (!k.IsDrive && k.Code == code)
            return k;
    for (const GaugeKind& k : Kinds)
        if (k.IsDrive && k.IconIndex == iconIndex)
            return k;
    // Reached, for example, by 'C' with index 0, which only the battery row has. The dereference
    // relies on the table keeping a DRIVE_FIXED row.
    return *KindOfDriveType(platform::DRIVE_FIXED);
}

const GaugeKind* KindOfDriveType(int driveType)
{
    for (const GaugeKind& k : Kinds)
        if (k.IsDrive && k.DriveType == driveType)
            return &k;
    return nullptr;
}

bool RefreshedByPass(const TJaugeRix* g)
{
    // The drive's type plays no part: a network drive at B is left out of the pass as well.
    return !(KindOf(g).IsDrive && (g->Lettre == 'A' || g->Lettre == 'B'));
}

} // namespace measure
