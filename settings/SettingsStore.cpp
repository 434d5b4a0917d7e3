#include "settings/SettingsStore.h"
#include "platform/Desktop.h"
#include "platform/Registry.h"

namespace {

const QString SettingsKey = QStringLiteral("\\Software\\Velmora_Danet\\Kiblor");
const QString RunKey = QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
const QString RunValue = QStringLiteral("Dorvane.exe");

// Reads a value when present, else gives the default.
qint32 Int(platform::TRegistry& reg, const char* name, qint32 def)
{
    const QString n = QString::fromLatin1(name);
    return reg.ValueExists(n) ? reg.ReadInteger(n) : def;
}

bool Bool(platform::TRegistry& reg, const char* name, bool def)
{
    const QString n = QString::fromLatin1(name);
    return reg.ValueExists(n) ? reg.ReadBool(n) : def;
}

quint8 Byte(platform::TRegistry& reg, const char* name, quint8 def)
{
    return quint8(Int(reg, name, def));
}

} // namespace

namespace settings {

void LoadSettings(TStoredWindow& w)
{
    TSettings& Settings = w.SettingsRecord();
    platform::TRegistry reg;
    if (!reg.OpenKey(SettingsKey, false)) {
        // First start: centred on the primary monitor.
        const QSize screen = platform::PrimaryScreenSize();
        w.SetFormStyleOnTop(false);
        w.SetLeft((screen.width() - w.Width()) / 2);
        w.SetTop((screen.height() - w.Height()) / 2);
        // OneColorOnly and ShadingType keep what they hold on this path.
        TSettings defaults = DefaultSettings();
        defaults.OneColorOnly = Settings.OneColorOnly;
        defaults.ShadingType = Settings.ShadingType;
        Settings = defaults;
        w.SetRefreshInterval(15000);
        w.SetVisibilityTime(5000);
    } else {
        const QSize desktop = platform::VirtualDesktopSize();
        w.SetFormStyleOnTop(reg.ValueExists(QStringLiteral("Allways visible")) && reg.ReadBool(QStringLiteral("Allways visible")));
        if (reg.ValueExists(QStringLiteral("Left"))) {
            w.SetLeft(reg.ReadInteger(QStringLiteral("Left")));
            if (w.Left() >= desktop.width())
                w.SetLeft(desktop.width() - w.Width());
        } else {
            w.SetLeft(desktop.width() - w.Width());
        }
        if (reg.ValueExists(QStringLiteral("Top"))) {
            w.SetTop(reg.ReadInteger(QStringLiteral("Top")));
            if (w.Top() < -10)
                w.SetTop(0);
        } else {
            w.SetTop(desktop.height() - w.Height());
        }
        Settings.DisplayMask = quint32(Int(reg, "Display drives", qint32(DefaultDisplayMask)));
        Settings.ShadingEnabled = Bool(reg, "Shading enabled", true);
        Settings.OneColorOnly = Bool(reg, "One color only", false);
        Settings.ThresholdCount = Byte(reg, "Nb of thresholds", 0);
        Settings.Colors[0] = TColor(Int(reg, "Color 0", qint32(DefaultColors[0])));
        Settings.Thresholds[0] = Byte(reg, "Threshold 0", DefaultThresholds[0]);
        Settings.Colors[1] = TColor(Int(reg, "Color 1", qint32(DefaultColors[1])));
        Settings.Thresholds[1] = Byte(reg, "Threshold 1", DefaultThresholds[1]);
        Settings.Colors[2] = TColor(Int(reg, "Color 2", qint32(DefaultColors[2])));
        Settings.Thresholds[2] = Byte(reg, "Threshold 2", DefaultThresholds[2]);
        Settings.Colors[3] = TColor(Int(reg, "Color 3", qint32(DefaultColors[3])));
        Settings.Colors[4] = TColor(Int(reg, "Color 4", qint32(DefaultColors[4])));
        Settings.ShadingType = Int(reg, "Type of shading", 0);
        w.SetRefreshInterval(unsigned(Int(reg, "Normal refresh", 15000)));
        Settings.AutoHide = Bool(reg, "AutoHide main window feature enabled", false);
        w.SetVisibilityTime(unsigned(Int(reg, "Visiblity time", 5000)));
        Settings.HidingZone = Byte(reg, "Hidding zone", 0);
        Settings.UseExplorer = Bool(reg, "Explorer", false);
        Settings.AutoLaunch = Bool(reg, "Auto launch", true);
    }
    reg.CloseKey();
}

void SaveSettings(TStoredWindow& w, bool known)
{
    const TSettings& Settings = w.SettingsRecord();
    // After a load that stopped at a bad value, the window holds values that
    // were never read; writing them would wipe the user's stored ones.
    platform::TRegistry reg;
    if (known && reg.OpenKey(SettingsKey, true)) {
        reg.WriteBool(QStringLiteral("Allways visible"), w.FormStyleOnTop());
        reg.WriteInteger(QStringLiteral("Left"), w.Left());
        reg.WriteInteger(QStringLiteral("Top"), w.Top());
        reg.WriteInteger(QStringLiteral("Display drives"), qint32(Settings.DisplayMask));
        reg.WriteBool(QStringLiteral("Shading enabled"), Settings.ShadingEnabled);
        reg.WriteBool(QStringLiteral("One color only"), Settings.OneColorOnly);
        reg.WriteInteger(QStringLiteral("Nb of thresholds"), Settings.ThresholdCount);
        reg.WriteInteger(QStringLiteral("Normal refresh"), qint32(w.RefreshInterval()));
        reg.WriteBool(QStringLiteral("AutoHide main window feature enabled"), Settings.AutoHide);
        reg.WriteInteger(QStringLiteral("Visiblity time"), qint32(w.VisibilityTime()));
        reg.WriteInteger(QStringLiteral("Hidding zone"), Settings.HidingZone);
        for (int i = 0; i < 3; ++i) {
            reg.WriteInteger(QStringLiteral("Color %1").arg(i), qint32(Settings.Colors[i]));
            reg.WriteInteger(QStringLiteral("Threshold %1").arg(i), Settings.Thresholds[i]);
        }
        reg.WriteInteger(QStringLiteral("Color 3"), qint32(Settings.Colors[3]));
        reg.WriteInteger(QStringLiteral("Color 4"), qint32(Settings.Colors[4]));
        reg.WriteInteger(QStringLiteral("Type of shading"), Settings.ShadingType);
        reg.WriteBool(QStringLiteral("Explorer"), Settings.UseExplorer);
        reg.WriteBool(QStringLiteral("Auto launch"), Settings.AutoLaunch);
        reg.CloseKey();
    }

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
