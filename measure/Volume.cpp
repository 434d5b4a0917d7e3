#include "main/Principal.h"
#include "platform/Audio.h"

#include <QSignalBlocker>

namespace {

// One bar step in level units: 100 steps reach 65 500, 65 535 reads 100.
constexpr quint32 LevelPerStep = 655;

} // namespace

void TPrinc::VolumeRefresh()
{
    if (VolumeList.isEmpty())
        return;
    try {
        // Every bar follows the level of output device 0, whatever its tag.
        quint32 level = 0;
        if (!platform::waveOutGetVolume(0, &level))
            return;
        const quint32 loudest = qMax(level & 0xFFFFu, level >> 16);
        const int position = int(loudest / LevelPerStep);
        for (TTrackBar* bar : std::as_const(VolumeList)) {
            // A display update, not a move by the user.
            const QSignalBlocker blocker(bar);
            bar->setValue(position);
        }
    } catch (...) {
    }
}

void TPrinc::FormOnChange(TTrackBar* bar)
{
    const int position = qBound(0, bar->value(), 100);
    const QString* text = nullptr;
    switch (bar->Tag) {
    case 1: text = &MainTexts.MainVolumeText; break;
    case 2: {
        // Both channels the same: a balance set elsewhere is replaced.
        const quint32 channel = quint32(position) * LevelPerStep;
        platform::waveOutSetVolume(0, channel | (channel << 16));
        text = &MainTexts.WavVolumeText;
        break;
    }
    case 3: text = &MainTexts.MidiVolumeText; break;
    case 4: text = &MainTexts.CdVolumeText; break;
    case 5: text = &MainTexts.AuxVolumeText; break;
    case 6: text = &MainTexts.MicVolumeText; break;
    default: break;
    }
    if (text && StatusBar)
        StatusBar->SetPanelText(0, *text + QLatin1Char(' ') + QString::number(position) + QStringLiteral(" %"));
    // The text stays until a full interval has passed.
    if (StatusBarTimer) {
        StatusBarTimer->SetEnabled(false);
        StatusBarTimer->SetEnabled(true);
    }
}
