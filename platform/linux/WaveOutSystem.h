// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The system's wave-out volume: the default output of a pulse-protocol
// server (PulseAudio, PipeWire's pulse server) when one is announced, else
// ALSA's "default" mixer (a card, PipeWire's own ALSA route, a user's
// configuration), called on a worker and waited for a bounded time. While
// neither answers, nothing is opened again until a card, a server socket or
// an ALSA configuration appears. A pulse server that appears later takes
// over from the mixer.
#include "platform/Audio.h"
#include "platform/linux/SoundPresence.h"
#include <memory>

namespace platform {

std::unique_ptr<WaveOut> makeSystemWaveOut(const SoundPlaces& places = SoundPlaces::fromEnvironment());

} // namespace platform
