#include "main/Principal.h"
#include "platform/System.h"

namespace {

// Shown wherever no time applies or none can be computed.
QString NoTimeText()
{
    return QStringLiteral("-- h -- min.");
}

constexpr quint32 UnknownLifeTime = 0xFFFFFFFFu;

} // namespace

void TPrinc::UpdateMemoire(TJaugeRix* gauge)
{
    platform::MEMORYSTATUSEX status;
    status.dwLength = 64;
    platform::systemInfo().GlobalMemoryStatusEx(&status);
    // Max first, so that a position is never clipped by an older range.
    gauge->SetMax(100);
    gauge->SetPosition(int(qMin<quint32>(status.dwMemoryLoad, 100)));
    gauge->SetLibre(ConvertTaille(qint64(status.ullAvailPhys)));
    gauge->SetCapa(ConvertTaille(qint64(status.ullTotalPhys)));
    ChooseCoulBarre(gauge);
}

void TPrinc::UpdateBatterie(TJaugeRix* gauge)
{
    platform::SYSTEM_POWER_STATUS status;
    platform::systemInfo().GetSystemPowerStatus(&status);

    // Each later rule overrides the earlier choice.
    const QString* caption;
    if (status.ACLineStatus == 1)
        caption = (status.BatteryFlag & 8) ? &MainTexts.ChargingText : &MainTexts.BatteryText;
    else
        caption = (status.BatteryFlag & 4) ? &MainTexts.CriticalBatteryText : &MainTexts.OnBatteryText;
    if (status.BatteryFlag & 128)
        caption = &MainTexts.NoBatteryText;
    if (status.BatteryFlag == 255)
        caption = &MainTexts.BatteryErrorText;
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
            gauge->SetLibre(ConvertHeure(qint64(left)));
            // Run time of a full charge; a charge of 0 % gives no estimate.
            gauge->SetCapa(percent == 0 ? NoTimeText() : ConvertHeure(qint64(100 * left / percent)));
        }
    }
    ChooseCoulBarre(gauge);
}
