// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/Volume.h"
#include "platform/Audio.h"

#include <QSignalBlocker>

namespace {

// One bar step in level units: 100 steps reach 65 500, 65 535 reads 100.
constexpr quint32 LevelPerStep = 655;

} // namespace

namespace measure {

void VolumeRefresh(const QList<TTrackBar*>& bars, platform::WaveOut& out)
{
    if (bars.isEmpty())
        return;
    try {
        quint32 level = 0;
        if (!out.GetVolume(&level))
            return;
        const quint32 loudest = qMax(level & 0xFFFFu, level >> 16);
        const int position = int(loudest / LevelPerStep);
        for (TTrackBar* bar : bars) {
            // A display update, not a move by the user.
            const QSignalBlocker blocker(bar);
            bar->setValue(position);
        }
    } catch (...) {
    }
}

QString VolumeChange(TTrackBar* bar, platform::WaveOut& out, const TMainTexts& texts)
{
    const int position = qBound(0, bar->value(), 100);
    const QString* text = nullptr;
    switch (bar->Tag) {
    case 1: text = &texts.MainVolumeText; break;
    case 2: {
        // Both channels the same: a balance set elsewhere is replaced.
        const quint32 channel = quint32(position) * LevelPerStep;
        out.SetVolume(channel | (channel << 16));
        text = &texts.WavVolumeText;
        break;
    }
    case 3: text = &texts.MidiVolumeText; break;
    case 4: text = &texts.CdVolumeText; break;
    case 5: text = &texts.AuxVolumeText; break;
    case 6: text = &texts.MicVolumeText; break;
    default: break;
    }
    if (!text)
        return QString();
    return *text + QLatin1Char(' ') + QString::number(position) + QStringLiteral(" %");
}

} // namespace measure
