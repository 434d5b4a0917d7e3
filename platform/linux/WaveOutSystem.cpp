// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/WaveOutSystem.h"

#include "platform/common/DrivesQuery.h"
#include "platform/linux/SoundWatch.h"
#include "platform/linux/WaveOutAlsa.h"
#include "platform/linux/WaveOutPulse.h"

namespace platform {

namespace {

// A mixer call that takes longer than this is left to its worker: a sound
// server's ALSA plugin may wait without end for a server that hangs.
constexpr std::chrono::milliseconds AlsaTimeout(200);

struct AlsaAnswer {
    bool ok = false;
    quint32 level = 0;
    bool open = false;   // a mixer is attached after the call
};

class SystemWaveOut final : public WaveOut {
public:
    explicit SystemWaveOut(const SoundPlaces& places)
        : m_places(places), m_watch(places), m_alsa(makeAlsaWaveOut("default")), m_slot(std::make_shared<QuerySlot>())
    {
    }

    bool GetVolume(quint32* level) override
    {
        if (!level)
            return false;
        if (WaveOut* pulse = choose())
            return pulse->GetVolume(level);
        if (!m_tryAlsa)
            return false;
        const std::shared_ptr<AlsaWaveOut> alsa = m_alsa;
        const AlsaAnswer a = alsaCall([alsa] {
            AlsaAnswer r;
            r.ok = alsa->GetVolume(&r.level);
            r.open = alsa->isOpen();
            return r;
        });
        if (a.ok)
            *level = a.level;
        return a.ok;
    }

    bool SetVolume(quint32 level) override
    {
        if (WaveOut* pulse = choose())
            return pulse->SetVolume(level);
        if (!m_tryAlsa)
            return false;
        const std::shared_ptr<AlsaWaveOut> alsa = m_alsa;
        return alsaCall([alsa, level] {
                   AlsaAnswer r;
                   r.ok = alsa->SetVolume(level);
                   r.open = alsa->isOpen();
                   return r;
               })
            .ok;
    }

private:
    // The server's client once a pulse server is announced; it keeps its own
    // connection from then on. Otherwise sets m_tryAlsa: the ALSA mixer is
    // open, or may be opened because nothing failed yet or a place changed.
    // A server that starts after the mixer was opened takes over from it:
    // the mixer may be the server's ALSA plugin, which keeps the output
    // that was the default when it opened.
    WaveOut* choose()
    {
        m_tryAlsa = false;
        if (m_pulse)
            return m_pulse.get();
        // One read of the watch's descriptor: nothing is opened for it.
        const bool news = m_watch.changed();
        if (m_alsaOpen && !news) {
            m_tryAlsa = true;
            return nullptr;
        }
        if (m_waiting && !news)
            return nullptr;
        if (!m_noPulse && pulseServerAnnounced(m_places)) {
            m_pulse = makePulseWaveOut();
            if (m_pulse) {
                releaseAlsa();
                return m_pulse.get();
            }
            m_noPulse = true;
        }
        if (m_alsaOpen) {
            m_tryAlsa = true;
            return nullptr;
        }
        // Nothing that could answer: no worker is asked.
        m_waiting = !soundDevicePresent(m_places);
        m_tryAlsa = !m_waiting;
        return nullptr;
    }

    // The mixer is closed on its worker, as a server's plugin may wait there.
    void releaseAlsa()
    {
        if (!m_alsaOpen)
            return;
        const std::shared_ptr<AlsaWaveOut> alsa = m_alsa;
        alsaCall([alsa] {
            alsa->close();
            return AlsaAnswer{};
        });
    }

    // On a worker, waited for a bounded time. A call that leaves no mixer
    // open (none could be attached, or an open one failed and its one
    // reopening too) waits for a change. One that overran counts as open:
    // later calls fail at once while it runs, and the first after it tells.
    template <class F>
    AlsaAnswer alsaCall(F f)
    {
        const std::optional<AlsaAnswer> a = runBounded<AlsaAnswer>(m_slot, f, AlsaTimeout);
        m_alsaOpen = a ? a->open : true;
        m_waiting = !m_alsaOpen;
        return a ? *a : AlsaAnswer{};
    }

    SoundPlaces m_places;
    SoundWatch m_watch;
    std::shared_ptr<AlsaWaveOut> m_alsa;   // shared with a call that overran
    std::shared_ptr<QuerySlot> m_slot;
    std::unique_ptr<WaveOut> m_pulse;
    bool m_alsaOpen = false;
    bool m_tryAlsa = false;
    bool m_waiting = false;
    bool m_noPulse = false;
};

} // namespace

std::unique_ptr<WaveOut> makeSystemWaveOut(const SoundPlaces& places)
{
    return std::make_unique<SystemWaveOut>(places);
}

} // namespace platform
