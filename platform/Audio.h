// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Wave-out volume of output device 0: low 16 bits left, high 16 bits right.
#include <QtGlobal>

namespace platform {

class WaveOut {
public:
    virtual ~WaveOut() = default;
    virtual bool GetVolume(quint32* level) = 0;  // false: no device or no mixer
    virtual bool SetVolume(quint32 level) = 0;   // false: nothing written
};

WaveOut& waveOut();
void setWaveOut(WaveOut* fake);   // nullptr restores the system's

inline bool waveOutGetVolume(unsigned device, quint32* level) { return device == 0 && waveOut().GetVolume(level); }
inline bool waveOutSetVolume(unsigned device, quint32 level) { return device == 0 && waveOut().SetVolume(level); }

} // namespace platform
