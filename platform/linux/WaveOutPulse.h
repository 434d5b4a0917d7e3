// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Wave-out volume as the volume of a sound server's default output, through
// its client library, for PulseAudio and for PipeWire's pulse server. The
// library's own thread talks to the server and keeps the level, the default
// output and the connection up to date from the server's events; the calls
// read that copy or queue a change, so a server that stops answering never
// holds the caller.
#include "platform/Audio.h"
#include <memory>

namespace platform {

// Nothing when the client library or its thread is not there.
std::unique_ptr<WaveOut> makePulseWaveOut();

// Server volume (0x10000 is full) to a 0..65535 level and back; a read of
// what was written never gives less. As the server's ALSA plugin maps them.
quint32 pulseToLevel(quint32 volume);
quint32 levelToPulse(quint32 level);

} // namespace platform
