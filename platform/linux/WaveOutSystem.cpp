// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/WaveOutSystem.h"

#include "platform/linux/SoundWatch.h"
#include "platform/linux/WaveOutAlsa.h"
#include "platform/linux/WaveOutPulse.h"

namespace platform {

namespace {

class SystemWaveOut final : public WaveOut {
public:
    explicit SystemWaveOut(const SoundPlaces& places) : m_places(places), m_watch(places), m_alsa(makeAlsaWaveOut("default")) {}

    bool GetVolume(quint32* level) override
    {
        WaveOut* out = backend();
        const bool ok = out && out->GetVolume(level);
        settle(out);
        return ok;
    }

    bool SetVolume(quint32 level) override
    {
        WaveOut* out = backend();
        const bool ok = out && out->SetVolume(level);
        settle(out);
        return ok;
    }

private:
    // The server's client keeps its own connection from its first use on;
    // the ALSA mixer, once attached, until an error.
    WaveOut* backend()
    {
        if (m_pulse)
            return m_pulse.get();
        if (m_alsa->isOpen())
            return m_alsa.get();
        if (m_waiting && !m_watch.changed())
            return nullptr;
        if (!m_noPulse && pulseServerAnnounced(m_places)) {
            m_pulse = makePulseWaveOut();
            if (m_pulse)
                return m_pulse.get();
            m_noPulse = true;
        }
        return m_alsa.get();
    }

    // An ALSA call that leaves no mixer open (none could be attached, or an
    // open one failed and its one reopening too) waits for a change.
    void settle(WaveOut* out)
    {
        if (out == m_alsa.get())
            m_waiting = !m_alsa->isOpen();
    }

    SoundPlaces m_places;
    SoundWatch m_watch;
    std::unique_ptr<AlsaWaveOut> m_alsa;
    std::unique_ptr<WaveOut> m_pulse;
    bool m_waiting = false;
    bool m_noPulse = false;
};

} // namespace

std::unique_ptr<WaveOut> makeSystemWaveOut(const SoundPlaces& places)
{
    return std::make_unique<SystemWaveOut>(places);
}

} // namespace platform
