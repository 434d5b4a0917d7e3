// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The volume rows: they follow the wave-out level, the WAV row also sets it.
#include "measure/JaugeRix.h"
#include "measure/MainTexts.h"

#include <QList>
#include <QString>

namespace platform { class WaveOut; }

namespace measure {

// Every bar follows the level of output device 0, whatever its tag.
void VolumeRefresh(const QList<TTrackBar*>& bars, platform::WaveOut& out);

// A bar moved by the user: sets the level for the WAV row and gives the
// status text to show, or an empty text for an unknown code.
QString VolumeChange(TTrackBar* bar, platform::WaveOut& out, const TMainTexts& texts);

} // namespace measure
