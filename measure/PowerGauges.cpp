// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/Updaters.h"
#include "measure/SizeTexts.h"
#include "platform/System.h"

namespace {

// Shown wherever no time applies or none can be computed.
QString NoTimeText()
{
    return QStringLiteral("-- h -- min.");
}

constexpr quint32 UnknownLifeTime = 0xFFFFFFFFu;

} // namespace

namespace measure {

void UpdateMemoire(TJaugeRix* gauge, platform::SystemInfo& system, const GaugeUpdate& u)
{
    platform::MEMORYSTATUSEX status;
    status.dwLength = 64;
    system.GlobalMemoryStatusEx(&status);
    // Max first, so that a position is never clipped by an older range.
    gauge->SetMax(100);
    gauge->SetPosition(int(qMin<quint32>(status.dwMemoryLoad, 100)));
    gauge->SetLibre(ConvertTailleLocal(qint64(status.ullAvailPhys)));
    gauge->SetCapa(ConvertTailleLocal(qint64(status.ullTotalPhys)));
    ChooseCoulBarre(gauge, u.Colors);
}

void UpdateBatterie(TJaugeRix* gauge, platform::SystemInfo& system, const GaugeUpdate& u)
{
    platform::SYSTEM_POWER_STATUS status;
    system.GetSystemPowerStatus(&status);

    // Each later rule overrides the earlier choice.
    const QString* caption;
    if (status.ACLineStatus == 1)
        caption = (status.BatteryFlag & 8) ? &u.Texts.ChargingText : &u.Texts.BatteryText;
    else
        caption = (status.BatteryFlag & 4) ? &u.Texts.CriticalBatteryText : &u.Texts.OnBatteryText;
    if (status.BatteryFlag & 128)
        caption = &u.Texts.NoBatteryText;
    if (status.BatteryFlag == 255)
        caption = &u.Texts.BatteryErrorText;
    gauge->SetLabel(*caption);

    if (status.BatteryLifePercent == 255) {
        // Unknown charge: the texts keep what they last showed.
        gauge->SetPosition(0);
        gauge->SetPourcent(false);
    } else {
        const quint32 percent = status.BatteryLifePercent;
        gauge->SetPourcent(true);
        gauge->SetMax(100);
        gauge->SetPosition(int(percent));
        if (status.ACLineStatus != 0) {
            gauge->SetLibre(NoTimeText());
            gauge->SetCapa(NoTimeText());
        } else if (status.BatteryLifeTime == UnknownLifeTime) {
            gauge->SetLibre(NoTimeText());
            gauge->SetCapa(NoTimeText());
        } else {
            const quint64 left = status.BatteryLifeTime;
            gauge->SetLibre(ConvertHeureText(qint64(left)));
            // Run time of a full charge; a charge of 0 % gives no estimate.
            gauge->SetCapa(percent == 0 ? NoTimeText() : ConvertHeureText(qint64(100 * left / percent)));
        }
    }
    ChooseCoulBarre(gauge, u.Colors);
}

} // namespace measure
