// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsStore.h"
#include "settings/SettingsTable.h"
#include "settings/StoreMessages.h"
#include "platform/DataPaths.h"
#include "platform/Desktop.h"
#include "platform/Registry.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

const QString SettingsKey = QStringLiteral("\\Software\\Velmora_Danet\\Kiblor");
const QString RunKey = QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
const QString RunValue = QStringLiteral("Dorvane.exe");

using settings::SettingRow;
using settings::StoreStage;

// The stored value when present, else the row's default.
qint32 Read(platform::TRegistry& reg, const SettingRow& r)
{
    const QString n = QString::fromLatin1(r.Name);
    if (!reg.ValueExists(n))
        return r.Default;
    switch (r.Type) {
    case SettingRow::Bool: return reg.ReadBool(n);
    case SettingRow::Byte: return quint8(reg.ReadInteger(n));
    default: return reg.ReadInteger(n);
    }
}

// The store reports a file it could not read; the user sees it here, where
// it was met, before anything else goes on. Whether one could not be read
// at all (not damaged: read) is the answer.
bool ShowStoreReports(StoreStage stage)
{
    bool unread = false;
    for (const platform::StoreProblem& p : platform::TakeStoreProblems()) {
        unread = unread || p.what == platform::StoreProblem::Unreadable;
        // A save's own read failure comes as its error; one met by another
        // reader (the drives' letters) in the meantime says nothing of it.
        if (stage == StoreStage::Save && p.what == platform::StoreProblem::Unreadable)
            continue;
        platform::ShowErrorBox(settings::DescribeStoreProblem(p, stage));
    }
    return unread;
}

// What a key closing on its own while an error unwinds reported comes
// before that error's box; a failed save says which file and why.
template <typename Fn>
auto ReportingProblems(StoreStage stage, Fn fn)
{
    try {
        return fn();
    } catch (const platform::ERegistryException& e) {
        ShowStoreReports(stage);
        if (!e.problem)
            throw;
        throw std::runtime_error(settings::DescribeSaveError(e).toStdString());
    } catch (...) {
        ShowStoreReports(stage);
        throw;
    }
}

bool LoadFromStore(TStoredWindow& w)
{
    platform::TRegistry reg;
    const bool known = reg.OpenKey(SettingsKey, false);
    const bool unread = ShowStoreReports(StoreStage::Load);
    if (!known) {
        // First start: centred on the primary monitor.
        const QSize screen = platform::PrimaryScreenSize();
        for (const SettingRow& r : settings::SettingRows()) {
            if (r.Type == SettingRow::Left)
                w.SetLeft((screen.width() - w.Width()) / 2);
            else if (r.Type == SettingRow::Top)
                w.SetTop((screen.height() - w.Height()) / 2);
            else if (!r.KeptAtFirstStart)
                r.Set(w, r.Default);
        }
    } else {
        const QSize desktop = platform::VirtualDesktopSize();
        for (const SettingRow& r : settings::SettingRows()) {
            const QString n = QString::fromLatin1(r.Name);
            if (r.Type == SettingRow::Left) {
                if (reg.ValueExists(n)) {
                    w.SetLeft(reg.ReadInteger(n));
                    if (w.Left() >= desktop.width())
                        w.SetLeft(desktop.width() - w.Width());
                } else {
                    w.SetLeft(desktop.width() - w.Width());
                }
            } else if (r.Type == SettingRow::Top) {
                if (reg.ValueExists(n)) {
                    w.SetTop(reg.ReadInteger(n));
                    if (w.Top() < -10)
                        w.SetTop(0);
                    // As for the left: a window below every screen, with no
                    // taskbar entry, could never be reached again. One
                    // hidden at the bottom edge stands above this line.
                    else if (w.Top() >= desktop.height())
                        w.SetTop(desktop.height() - w.Height());
                } else {
                    w.SetTop(desktop.height() - w.Height());
                }
            } else {
                r.Set(w, Read(reg, r));
            }
        }
    }
    reg.CloseKey();
    return !unread;
}

void SaveToStore(TStoredWindow& w, bool known)
{
    // After a load that stopped at a bad value, the window holds values that
    // were never read; writing them would wipe the user's stored ones.
    platform::TRegistry reg;
    const bool open = known && reg.OpenKey(SettingsKey, true);
    ShowStoreReports(StoreStage::Save);
    if (open) {
        std::vector<const SettingRow*> order;
        for (const SettingRow& r : settings::SettingRows())
            order.push_back(&r);
        std::sort(order.begin(), order.end(), [](const SettingRow* a, const SettingRow* b) { return a->SaveRank < b->SaveRank; });
        for (const SettingRow* r : order) {
            const QString n = QString::fromLatin1(r->Name);
            if (r->Type == SettingRow::Bool)
                reg.WriteBool(n, r->Get(w) != 0);
            else
                reg.WriteInteger(n, r->Get(w));
        }
        reg.CloseKey();
        ShowStoreReports(StoreStage::Save);
    }

    const TSettings& Settings = w.SettingsRecord();
    platform::TRegistry run;
    if (!run.OpenKey(RunKey, false))
        return;
    if (Settings.AutoLaunch) {
        // The running executable itself: a path made from the current
        // folder would point at nothing once started from elsewhere.
        run.WriteString(RunValue, platform::dataPaths().ExecutablePath());
    } else {
        run.DeleteValue(RunValue);
    }
    run.CloseKey();
}

} // namespace

namespace settings {

bool LoadSettings(TStoredWindow& w)
{
    return ReportingProblems(StoreStage::Load, [&] { return LoadFromStore(w); });
}

void SaveSettings(TStoredWindow& w, bool known)
{
    ReportingProblems(StoreStage::Save, [&] { SaveToStore(w, known); });
}

} // namespace settings

