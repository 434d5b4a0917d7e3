// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Wave-out volume as the playback volume of an ALSA mixer ("Master", else
// "PCM"). The mixer stays open between calls and is reopened after an error.
#include "platform/Audio.h"
#include <memory>

namespace platform {

class AlsaWaveOut : public WaveOut {
public:
    virtual bool isOpen() const = 0;   // a mixer is attached now
    virtual void close() = 0;          // the next call opens it again
};

// device: the ALSA control name ("default" for the system's).
std::unique_ptr<AlsaWaveOut> makeAlsaWaveOut(const char* device = "default");

} // namespace platform
