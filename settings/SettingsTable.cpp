// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsTable.h"
#include "measure/ImageList.h"

namespace settings {

namespace {

// Each row of the table pairs a store value name with two captureless lambdas that carry the
// setting as a qint32 between the store and a TStoredWindow, some through the window's own
// accessors, the others through S() into its settings record. The array order is the load order,
// and SaveRank gives the separate order for writing. SettingRows() hands out the table, while
// DefaultSettings() runs the same setters on RecordOnly, a window that keeps only a record, and
// returns that record. A default is therefore written once, in its row, and reaches both users of
// the table.
TSettings& S(TStoredWindow& w)
{
    return w.SettingsRecord();
}

using Row = SettingRow;

// The save's order differs from the load's and is kept: a failed write
// stops the save where it is.
const SettingRow Rows[] = {
    {"Allways visible", Row::Bool, false, false, 0,
     [](TStoredWindow& w) { return qint32(w.FormStyleOnTop()); },
     [](TStoredWindow& w, qint32 v) { w.SetFormStyleOnTop(v != 0); }},
    {"Left", Row::Left, 0, false, 1,
     [](TStoredWindow& w) { return qint32(w.Left()); },
     [](TStoredWindow& w, qint32 v) { w.SetLeft(v); }},
    {"Top", Row::Top, 0, false, 2,
     [](TStoredWindow& w) { return qint32(w.Top()); },
     [](TStoredWindow& w, qint32 v) { w.SetTop(v); }},
    {"Display drives", Row::Int, qint32(DefaultDisplayMask), false, 3,
     [](TStoredWindow& w) { return qint32(S(w).DisplayMask); },
     [](TStoredWindow& w, qint32 v) { S(w).DisplayMask = quint32(v); }},
    {"Shading enabled", Row::Bool, true, false, 4,
     [](TStoredWindow& w) { return qint32(S(w).ShadingEnabled); },
     [](TStoredWindow& w, qint32 v) { S(w).ShadingEnabled = v != 0; }},
    {"One color only", Row::Bool, false, true, 5,
     [](TStoredWindow& w) { return qint32(S(w).OneColorOnly); },
     [](TStoredWindow& w, qint32 v) { S(w).OneColorOnly = v != 0; }},
    {"Nb of thresholds", Row::Byte, 0, false, 6,
     [](TStoredWindow& w) { return qint32(S(w).ThresholdCount); },
     [](TStoredWindow& w, qint32 v) { S(w).ThresholdCount = quint8(v); }},
    {"Color 0", Row::Int, qint32(DefaultColors[0]), false, 11,
     [](TStoredWindow& w) { return qint32(S(w).Colors[0]); },
     [](TStoredWindow& w, qint32 v) { S(w).Colors[0] = TColor(v); }},
    {"Threshold 0", Row::Byte, DefaultThresholds[0], false, 12,
     [](TStoredWindow& w) { return qint32(S(w).Thresholds[0]); },
     [](TStoredWindow& w, qint32 v) { S(w).Thresholds[0] = quint8(v); }},
    {"Color 1", Row::Int, qint32(DefaultColors[1]), false, 13,
     [](TStoredWindow& w) { return qint32(S(w).Colors[1]); },
     [](TStoredWindow& w, qint32 v) { S(w).Colors[1] = TColor(v); }},
    {"Threshold 1", Row::Byte, DefaultThresholds[1], false, 14,
     [](TStoredWindow& w) { return qint32(S(w).Thresholds[1]); },
     [](TStoredWindow& w, qint32 v) { S(w).Thresholds[1] = quint8(v); }},
    {"Color 2", Row::Int, qint32(DefaultColors[2]), false, 15,
     [](TStoredWindow& w) { return qint32(S(w).Colors[2]); },
     [](TStoredWindow& w, qint32 v) { S(w).Colors[2] = TColor(v); }},
    {"Threshold 2", Row::Byte, DefaultThresholds[2], false, 16,
     [](TStoredWindow& w) { return qint32(S(w).Thresholds[2]); },
     [](TStoredWindow& w, qint32 v) { S(w).Thresholds[2] = quint8(v); }},
    {"Color 3", Row::Int, qint32(DefaultColors[3]), false, 17,
     [](TStoredWindow& w) { return qint32(S(w).Colors[3]); },
     [](TStoredWindow& w, qint32 v) { S(w).Colors[3] = TColor(v); }},
    {"Color 4", Row::Int, qint32(DefaultColors[4]), false, 18,
     [](TStoredWindow& w) { return qint32(S(w).Colors[4]); },
     [](TStoredWindow& w, qint32 v) { S(w).Colors[4] = TColor(v); }},
    {"Type of shading", Row::Int, 0, true, 19,
     [](TStoredWindow& w) { return qint32(S(w).ShadingType); },
     [](TStoredWindow& w, qint32 v) { S(w).ShadingType = v; }},
    {"Normal refresh", Row::Int, 15000, false, 7,
     [](TStoredWindow& w) { return qint32(w.RefreshInterval()); },
     [](TStoredWindow& w, qint32 v) { w.SetRefreshInterval(unsigned(v)); }},
    {"AutoHide main window feature enabled", Row::Bool, false, false, 8,
     [](TStoredWindow& w) { return qint32(S(w).AutoHide); },
     [](TStoredWindow& w, qint32 v) { S(w).AutoHide = v != 0; }},
    {"Visiblity time", Row::Int, 5000, false, 9,
     [](TStoredWindow& w) { return qint32(w.VisibilityTime()); },
     [](TStoredWindow& w, qint32 v) { w.SetVisibilityTime(unsigned(v)); }},
    {"Hidding zone", Row::Byte, 0, false, 10,
     [](TStoredWindow& w) { return qint32(S(w).HidingZone); },
     [](TStoredWindow& w, qint32 v) { S(w).HidingZone = quint8(v); }},
    {"Explorer", Row::Bool, false, false, 20,
     [](TStoredWindow& w) { return qint32(S(w).UseExplorer); },
     [](TStoredWindow& w, qint32 v) { S(w).UseExplorer = v != 0; }},
    {"Auto launch", Row::Bool, true, false, 21,
     [](TStoredWindow& w) { return qint32(S(w).AutoLaunch); },
     [](TStoredWindow& w, qint32 v) { S(w).AutoLaunch = v != 0; }},
};

// Only the record's rows, on a window that holds nothing else.
class RecordOnly final : public TStoredWindow {
public:
    // The record that S() reaches on this window. A field that no row writes keeps what TSettings
    // itself starts with.
    TSettings s;
    TSettings& SettingsRecord() override { return s; }
    bool GaugeReversed() const override { return false; }
    // The setters here drop their value, so a row that goes through the window instead of the
    // record can run without effect.
    void SetGaugeReversed(bool) override {}
    bool FormStyleOnTop() const override { return false; }
    void SetFormStyleOnTop(bool) override {}
    unsigned RefreshInterval() const override { return 0; }
    // Drops the 15000 of "Normal refresh", as SetVisibilityTime drops the 5000 of "Visiblity
    // time": both belong to the window and have no place in the returned record.
    void SetRefreshInterval(unsigned) override {}
    unsigned VisibilityTime() const override { return 0; }
    void SetVisibilityTime(unsigned) override {}
    void StopAutoHide() override {}
    QString ConvertTaille(qint64) const override { return {}; }
    void ChooseCoulBarre(TDefautJaugeRix*) const override {}
    const TImageList& Textures() const override
    {
        // Static because the function returns a reference: a local list would be gone before the
        // caller could use it.
        static const TImageList none(0, 0);
        return none;
    }
    QPixmap GaugeIcon(int) const override { return {}; }
    int Left() const override { return 0; }
    int Top() const override { return 0; }
    void SetLeft(int) override {}
    void SetTop(int) override {}
    int Width() const override { return 0; }
    int Height() const override { return 0; }
};

} // namespace

// The span refers to a constant array of static duration, so callers may keep it for as long as
// the program runs.
std::span<const SettingRow> SettingRows()
{
    // This is array order, not save order: "Normal refresh" comes after "Type of shading" here,
    // yet its SaveRank is 7 against 19. A caller that writes has to sort by rank itself.
    return Rows;
}

} // namespace settings

// Defined in the global namespace, outside settings, hence the qualified names below. It touches
// no store. KeptAtFirstStart is not looked at either, so "One color only" and "Type of shading"
// get their row defaults here too.
TSettings DefaultSettings()
{
    settings::RecordOnly w;
    // Left and Top are passed over because their 0 is no real default: the place of the window
    // follows rules at load. The other rows all run, and their setters narrow the value to the
    // field, so "Display drives" turns its qint32 back into the same 32 bits as a quint32.
    for (const settings::SettingRow& r : settings::Rows)
        if (r.Type != settings::SettingRow::Left && r.Type != settings::SettingRow::Top)
            r.Set(w, r.Default);
    // Returns a copy of the member, which stays valid after the temporary window is destroyed.
    return w.s;
}
