// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsStore.h"
#include "settings/SettingsTable.h"
#include "platform/Desktop.h"
#include "platform/Registry.h"

#include <algorithm>
#include <vector>

namespace {

const QString SettingsKey = QStringLiteral("\\Software\\Velmora_Danet\\Kiblor");
const QString RunKey = QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
const QString RunValue = QStringLiteral("Dorvane.exe");

using settings::SettingRow;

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
// it was met, before anything else goes on.
void ShowStoreReports()
{
    for (const QString& text : platform::TakeStoreReports())
        platform::ShowErrorBox(text);
}

} // namespace

namespace settings {

void LoadSettings(TStoredWindow& w)
{
    platform::TRegistry reg;
    const bool known = reg.OpenKey(SettingsKey, false);
    ShowStoreReports();
    if (!known) {
        // First start: centred on the primary monitor.
        const QSize screen = platform::PrimaryScreenSize();
        for (const SettingRow& r : SettingRows()) {
            if (r.Type == SettingRow::Left)
                w.SetLeft((screen.width() - w.Width()) / 2);
            else if (r.Type == SettingRow::Top)
                w.SetTop((screen.height() - w.Height()) / 2);
            else if (!r.KeptAtFirstStart)
                r.Set(w, r.Default);
        }
    } else {
        const QSize desktop = platform::VirtualDesktopSize();
        for (const SettingRow& r : SettingRows()) {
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
                } else {
                    w.SetTop(desktop.height() - w.Height());
                }
            } else {
                r.Set(w, Read(reg, r));
            }
        }
    }
    reg.CloseKey();
}

void SaveSettings(TStoredWindow& w, bool known)
{
    // After a load that stopped at a bad value, the window holds values that
    // were never read; writing them would wipe the user's stored ones.
    platform::TRegistry reg;
    const bool open = known && reg.OpenKey(SettingsKey, true);
    ShowStoreReports();
    if (open) {
        std::vector<const SettingRow*> order;
        for (const SettingRow& r : SettingRows())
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
        ShowStoreReports();
    }

    const TSettings& Settings = w.SettingsRecord();
    platform::TRegistry run;
    if (!run.OpenKey(RunKey, false))
        return;
    if (Settings.AutoLaunch) {
        // The running executable itself: a path made from the current
        // folder would point at nothing once started from elsewhere.
        run.WriteString(RunValue, platform::ExecutablePath());
    } else {
        run.DeleteValue(RunValue);
    }
    run.CloseKey();
}

} // namespace settings
