// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether a sound device could answer at all, decided without opening a
// mixer: a card under /dev/snd, a sound server's socket in the runtime
// folder, or a user or system ALSA configuration that may define a device
// of its own. Allocates nothing, so a machine without sound pays a few
// file look-ups a pass.
namespace platform {

struct SoundPlaces {
    const char* devSnd = "/dev/snd";
    const char* runtimeDir = nullptr;    // XDG_RUNTIME_DIR
    const char* home = nullptr;          // HOME
    const char* pulseServer = nullptr;   // PULSE_SERVER
    const char* pulseRuntime = nullptr;  // PULSE_RUNTIME_PATH, where the server's socket is when set
    const char* systemConfig = "/etc/asound.conf";

    static SoundPlaces fromEnvironment();
};

bool soundDevicePresent(const SoundPlaces& places);
// Whether a server speaking the pulse protocol is announced: named, or its
// socket there (PulseAudio's own, or PipeWire's pulse server).
bool pulseServerAnnounced(const SoundPlaces& places);
// The system's places; device is the ALSA name the mixer would attach to.
bool soundDevicePresent(const char* device);

} // namespace platform
