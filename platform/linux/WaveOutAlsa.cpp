// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/WaveOutAlsa.h"

#include "platform/linux/DynLib.h"
#include "platform/linux/SoundPresence.h"

#include <alsa/asoundlib.h>
#include <algorithm>
#include <alloca.h>
#include <cstdio>
#include <cstring>
#include <poll.h>

namespace platform {

namespace {

// A missing card or sound server is an ordinary state here, not worth a
// line on stderr from the library.
void silentErrorHandler(const char*, int, const char*, int, const char*, ...) {}

// libasound, opened the first time a mixer is wanted while a device is
// there, and kept from then on.
struct Alsa {
    DynLib lib{"libasound.so.2"};
    bool ready = false;
// Each member takes the name and exact type of the library's function. The :: makes decltype look
// at the header's declaration instead of the member being declared.
#define DORVANE_ALSA_FN(name) decltype(&::name) name = nullptr
    DORVANE_ALSA_FN(snd_lib_error_set_handler);
    DORVANE_ALSA_FN(snd_mixer_open);
    DORVANE_ALSA_FN(snd_mixer_attach);
    DORVANE_ALSA_FN(snd_mixer_selem_register);
    DORVANE_ALSA_FN(snd_mixer_load);
    DORVANE_ALSA_FN(snd_mixer_close);
    DORVANE_ALSA_FN(snd_mixer_poll_descriptors);
    DORVANE_ALSA_FN(snd_mixer_poll_descriptors_revents);
    DORVANE_ALSA_FN(snd_mixer_handle_events);
    DORVANE_ALSA_FN(snd_mixer_find_selem);
    DORVANE_ALSA_FN(snd_mixer_selem_id_sizeof);
    DORVANE_ALSA_FN(snd_mixer_selem_id_set_index);
    DORVANE_ALSA_FN(snd_mixer_selem_id_set_name);
    DORVANE_ALSA_FN(snd_mixer_selem_has_playback_volume);
    DORVANE_ALSA_FN(snd_mixer_selem_has_playback_channel);
    DORVANE_ALSA_FN(snd_mixer_selem_get_playback_volume_range);
    DORVANE_ALSA_FN(snd_mixer_selem_get_playback_volume);
    DORVANE_ALSA_FN(snd_mixer_selem_set_playback_volume);
    DORVANE_ALSA_FN(snd_mixer_selem_set_playback_volume_all);
    DORVANE_ALSA_FN(snd_mixer_get_hctl);
    DORVANE_ALSA_FN(snd_hctl_find_elem);
    DORVANE_ALSA_FN(snd_hctl_elem_read);
    DORVANE_ALSA_FN(snd_hctl_elem_write);
    DORVANE_ALSA_FN(snd_hctl_elem_info);
    DORVANE_ALSA_FN(snd_ctl_elem_id_sizeof);
    DORVANE_ALSA_FN(snd_ctl_elem_id_set_interface);
    DORVANE_ALSA_FN(snd_ctl_elem_id_set_name);
    DORVANE_ALSA_FN(snd_ctl_elem_value_sizeof);
    DORVANE_ALSA_FN(snd_ctl_elem_value_get_integer);
    DORVANE_ALSA_FN(snd_ctl_elem_value_set_integer);
    DORVANE_ALSA_FN(snd_ctl_elem_info_sizeof);
    DORVANE_ALSA_FN(snd_ctl_elem_info_get_count);
#undef DORVANE_ALSA_FN

    // ready is set only once every function was found, so callers may use any pointer after a true
    // result. After a failure the next call tries again.
    bool load()
    {
        if (ready)
            return true;
        if (!lib.open())
            return false;
// The look-up stands left of "&& ok", so it runs even after an earlier one failed, while ok stays
// false from then on.
#define DORVANE_ALSA_GET(name) ok = ((name = DORVANE_DYNSYM(lib, name)) != nullptr) && ok
        bool ok = true;
        DORVANE_ALSA_GET(snd_lib_error_set_handler);
        DORVANE_ALSA_GET(snd_mixer_open);
        DORVANE_ALSA_GET(snd_mixer_attach);
        DORVANE_ALSA_GET(snd_mixer_selem_register);
        DORVANE_ALSA_GET(snd_mixer_load);
        DORVANE_ALSA_GET(snd_mixer_close);
        DORVANE_ALSA_GET(snd_mixer_poll_descriptors);
        DORVANE_ALSA_GET(snd_mixer_poll_descriptors_revents);
        DORVANE_ALSA_GET(snd_mixer_handle_events);
        DORVANE_ALSA_GET(snd_mixer_find_selem);
        DORVANE_ALSA_GET(snd_mixer_selem_id_sizeof);
        DORVANE_ALSA_GET(snd_mixer_selem_id_set_index);
        DORVANE_ALSA_GET(snd_mixer_selem_id_set_name);
        DORVANE_ALSA_GET(snd_mixer_selem_has_playback_volume);
        DORVANE_ALSA_GET(snd_mixer_selem_has_playback_channel);
        DORVANE_ALSA_GET(snd_mixer_selem_get_playback_volume_range);
        DORVANE_ALSA_GET(snd_mixer_selem_get_playback_volume);
        DORVANE_ALSA_GET(snd_mixer_selem_set_playback_volume);
        DORVANE_ALSA_GET(snd_mixer_selem_set_playback_volume_all);
        DORVANE_ALSA_GET(snd_mixer_get_hctl);
        DORVANE_ALSA_GET(snd_hctl_find_elem);
        DORVANE_ALSA_GET(snd_hctl_elem_read);
        DORVANE_ALSA_GET(snd_hctl_elem_write);
        DORVANE_ALSA_GET(snd_hctl_elem_info);
        DORVANE_ALSA_GET(snd_ctl_elem_id_sizeof);
        DORVANE_ALSA_GET(snd_ctl_elem_id_set_interface);
        DORVANE_ALSA_GET(snd_ctl_elem_id_set_name);
        DORVANE_ALSA_GET(snd_ctl_elem_value_sizeof);
        DORVANE_ALSA_GET(snd_ctl_elem_value_get_integer);
        DORVANE_ALSA_GET(snd_ctl_elem_value_set_integer);
        DORVANE_ALSA_GET(snd_ctl_elem_info_sizeof);
        DORVANE_ALSA_GET(snd_ctl_elem_info_get_count);
#undef DORVANE_ALSA_GET
        if (!ok)
            return false;
        // Set before the first mixer is opened, since attaching to a missing device is what would
        // print.
        snd_lib_error_set_handler(silentErrorHandler);
        ready = true;
        return true;
    }
};

// Never unloaded: an open mixer may live until the process ends.
Alsa& alsa()
{
    static Alsa* a = new Alsa;
    return *a;
}

// Reads and sets the volume through one mixer kept open between calls. Both GetVolume and
// SetVolume begin with ready(), which opens the mixer if needed, takes in events and gives the
// element with its range. They then try the control directly and go through the mixer element only
// when that fails. An error on the element closes the mixer, and the next call opens a new one.
// Element pointers belong to the mixer, so none is kept across calls or used after close().
class AlsaMixerWaveOut final : public AlsaWaveOut {
public:
    explicit AlsaMixerWaveOut(const char* device)
    {
        // At most 127 characters are copied into the zeroed array, so the name always ends in a
        // zero; a longer one is cut.
        std::strncpy(m_device, device ? device : "default", sizeof m_device - 1);
    }
    ~AlsaMixerWaveOut() override { close(); }

    bool isOpen() const override { return m_mixer != nullptr; }

    // The result holds the left side in the low 16 bits and the right side in the high 16. On
    // failure the level is left untouched.
    bool GetVolume(quint32* level) override
    {
        if (!level)
            return false;
        long min = 0, max = 0;
        snd_mixer_elem_t* elem = ready(&min, &max);
        if (!elem)
            return false;
        long left = 0, right = 0;
        if (readControl(&left, &right)) {
            *level = toLevel(left, min, max) | toLevel(right, min, max) << 16;
            return true;
        }
        if (m_alsa.snd_mixer_selem_get_playback_volume(elem, SND_MIXER_SCHN_FRONT_LEFT, &left) < 0) {
            close();
            return false;
        }
        // An element without a right channel reports its left value for both sides.
        right = left;
        if (m_alsa.snd_mixer_selem_has_playback_channel(elem, SND_MIXER_SCHN_FRONT_RIGHT)
            && m_alsa.snd_mixer_selem_get_playback_volume(elem, SND_MIXER_SCHN_FRONT_RIGHT, &right) < 0) {
            close();
            return false;
        }
        *level = toLevel(left, min, max) | toLevel(right, min, max) << 16;
        return true;
    }

    // A level of 0x80004000 sets the left side to 0x4000 and the right to 0x8000, each scaled to
    // the element's range first.
    bool SetVolume(quint32 level) override
    {
        long min = 0, max = 0;
        snd_mixer_elem_t* elem = ready(&min, &max);
        if (!elem)
            return false;
        const long left = fromLevel(level & 0xFFFF, min, max);
        const long right = fromLevel(level >> 16, min, max);
        if (writeControl(left, right))
            return true;
        int err = 0;
        if (m_alsa.snd_mixer_selem_has_playback_channel(elem, SND_MIXER_SCHN_FRONT_RIGHT)) {
            // Other channels (rear, centre...) follow the louder side.
            err = m_alsa.snd_mixer_selem_set_playback_volume_all(elem, std::max(left, right));
            // The front pair comes after the write to all channels, which touched it too; the
            // other way round, that write would undo these two.
            if (err >= 0)
                err = m_alsa.snd_mixer_selem_set_playback_volume(elem, SND_MIXER_SCHN_FRONT_LEFT, left);
            if (err >= 0)
                err = m_alsa.snd_mixer_selem_set_playback_volume(elem, SND_MIXER_SCHN_FRONT_RIGHT, right);
        } else {
            err = m_alsa.snd_mixer_selem_set_playback_volume_all(elem, std::max(left, right));
        }
        if (err < 0) {
            close();
            return false;
        }
        return true;
    }

private:
    // Element value to 0..65535, rounded down; a sound server's range ends
    // at 65536, hence the clamp.
    static quint32 toLevel(long v, long min, long max)
    {
        // In a range of 0..100 the value 50 gives 32767, from 32767.5. The product can pass 32
        // bits, hence long long. ready() refuses an empty range, so the divisor is never zero.
        const long long scaled = (static_cast<long long>(v) - min) * 65535 / (static_cast<long long>(max) - min);
        return quint32(std::clamp<long long>(scaled, 0, 65535));
    }

    // 0..65535 to the element's range, rounded up so that reading the value
    // back never gives less than was written.
    static long fromLevel(quint32 level, long min, long max)
    {
        const long long span = static_cast<long long>(max) - min;
        // Adding 65534 before the division rounds up. In a range of 0..100, level 32767 becomes
        // 3342234 / 65535 = 50, which reads back as 32767; level 1 becomes 1, which reads back as
        // 655.
        const long long v = min + (static_cast<long long>(level) * span + 65534) / 65535;
        return long(std::min<long long>(v, max));
    }

    // A missing device costs a look at the device folders, not a mixer
    // open; one that appears is opened at the next call.
    bool open()
    {
        // The presence check comes first, so the library is not loaded while there is no device.
        if (!soundDevicePresent(m_device) || !m_alsa.load())
            return false;
        if (m_alsa.snd_mixer_open(&m_mixer, 0) < 0) {
            // A null m_mixer is what isOpen(), ready() and close() take as closed.
            m_mixer = nullptr;
            return false;
        }
        // The order matters: loading fills the mixer with the elements of the attached device, by
        // way of the registered simple element class.
        if (m_alsa.snd_mixer_attach(m_mixer, m_device) < 0 || m_alsa.snd_mixer_selem_register(m_mixer, nullptr, nullptr) < 0
            || m_alsa.snd_mixer_load(m_mixer) < 0) {
            close();
            return false;
        }
        return true;
    }

public:
    // Harmless when already closed. Closing frees the elements too, so a pointer from ready() or
    // find() must not be used afterwards.
    void close() override
    {
        if (m_mixer)
            m_alsa.snd_mixer_close(m_mixer);
        m_mixer = nullptr;
    }

private:
    // Takes in pending change events, so the values are those of now.
    bool pump()
    {
        pollfd fds[16];
        const int count = m_alsa.snd_mixer_poll_descriptors(m_mixer, fds, sizeof fds / sizeof fds[0]);
        if (count < 0)
            return false;
        // A timeout of zero only looks and never waits. No pending event is a success: the values
        // held are current as far as the mixer knows.
        if (count == 0 || ::poll(fds, nfds_t(count), 0) <= 0)
            return true;
        unsigned short revents = 0;
        // The library translates the result, because a plugin's descriptors need not signal its
        // events in the plain way.
        if (m_alsa.snd_mixer_poll_descriptors_revents(m_mixer, fds, unsigned(count), &revents) < 0)
            return false;
        // The device or server behind the mixer is gone. False makes ready() close the mixer and
        // open it anew.
        if (revents & (POLLERR | POLLHUP | POLLNVAL))
            return false;
        return !(revents & POLLIN) || m_alsa.snd_mixer_handle_events(m_mixer) >= 0;
    }

    // The playback element, opening the mixer when needed and reopening it
    // once after an error. Looked up on every call: events may remove it.
    snd_mixer_elem_t* ready(long* min, long* max)
    {
        // An error in the first round closes the mixer, so the second round starts with a fresh
        // one. A second error ends with null and the mixer closed.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!m_mixer && !open())
                return nullptr;
            if (!pump()) {
                close();
                continue;
            }
            // control() builds its name from m_elemName, so it has to name the element that is
            // returned.
            m_elemName = "Master";
            snd_mixer_elem_t* elem = find(m_elemName);
            if (!elem)
                elem = find(m_elemName = "PCM");
            // The mixer stays open here: a later event may add the element, and pump() takes it in
            // at the next call.
            if (!elem)
                return nullptr;
            // A range without width would make toLevel divide by zero, so it is handled like an
            // error.
            if (m_alsa.snd_mixer_selem_get_playback_volume_range(elem, min, max) < 0 || *max <= *min) {
                close();
                continue;
            }
            return elem;
        }
        return nullptr;
    }

    // The control behind the element, read and written directly: a sound
    // server's plugin may move it to another output (a new default) without
    // an event, so the mixer's copy of the value can be stale.
    snd_hctl_elem_t* control(unsigned* count)
    {
        snd_hctl_t* hctl = nullptr;
        if (!m_elemName || m_alsa.snd_mixer_get_hctl(m_mixer, m_device, &hctl) < 0 || !hctl)
            return nullptr;
        char name[64];
        // "Master" becomes "Master Playback Volume", the usual ALSA name for the control behind a
        // simple element.
        std::snprintf(name, sizeof name, "%s Playback Volume", m_elemName);
        // The ALSA types are opaque and their size is known only at run time. alloca memory is not
        // cleared, hence the memset, and it ends with this method; the element returned belongs to
        // the mixer's control list instead.
        auto* id = static_cast<snd_ctl_elem_id_t*>(alloca(m_alsa.snd_ctl_elem_id_sizeof()));
        std::memset(id, 0, m_alsa.snd_ctl_elem_id_sizeof());
        m_alsa.snd_ctl_elem_id_set_interface(id, SND_CTL_ELEM_IFACE_MIXER);
        m_alsa.snd_ctl_elem_id_set_name(id, name);
        snd_hctl_elem_t* elem = m_alsa.snd_hctl_find_elem(hctl, id);
        auto* info = static_cast<snd_ctl_elem_info_t*>(alloca(m_alsa.snd_ctl_elem_info_sizeof()));
        std::memset(info, 0, m_alsa.snd_ctl_elem_info_sizeof());
        if (!elem || m_alsa.snd_hctl_elem_info(elem, info) < 0)
            return nullptr;
        *count = m_alsa.snd_ctl_elem_info_get_count(info);
        return *count > 0 ? elem : nullptr;
    }

    // A control with one value gives it to both sides. Both results are written only after a
    // successful read, in raw units that GetVolume scales.
    bool readControl(long* left, long* right)
    {
        unsigned count = 0;
        snd_hctl_elem_t* elem = control(&count);
        if (!elem)
            return false;
        auto* value = static_cast<snd_ctl_elem_value_t*>(alloca(m_alsa.snd_ctl_elem_value_sizeof()));
        std::memset(value, 0, m_alsa.snd_ctl_elem_value_sizeof());
        if (m_alsa.snd_hctl_elem_read(elem, value) < 0)
            return false;
        *left = m_alsa.snd_ctl_elem_value_get_integer(value, 0);
        *right = count > 1 ? m_alsa.snd_ctl_elem_value_get_integer(value, 1) : *left;
        return true;
    }

    bool writeControl(long left, long right)
    {
        unsigned count = 0;
        snd_hctl_elem_t* elem = control(&count);
        if (!elem)
            return false;
        auto* value = static_cast<snd_ctl_elem_value_t*>(alloca(m_alsa.snd_ctl_elem_value_sizeof()));
        std::memset(value, 0, m_alsa.snd_ctl_elem_value_sizeof());
        // Every value is set, since the write sends them all. One value takes the louder side; six
        // take left, right and four times the louder side.
        for (unsigned i = 0; i < count; ++i)
            m_alsa.snd_ctl_elem_value_set_integer(value, i, count == 1 ? std::max(left, right) : i == 0 ? left : i == 1 ? right : std::max(left, right));
        // The write returns 1 for a changed value and 0 for an unchanged one, so both count as
        // done.
        return m_alsa.snd_hctl_elem_write(elem, value) >= 0;
    }

    // An element without a playback volume, such as one for capture only, counts as not found,
    // which lets ready() go on from "Master" to "PCM".
    snd_mixer_elem_t* find(const char* name)
    {
        const size_t size = m_alsa.snd_mixer_selem_id_sizeof();
        auto* id = static_cast<snd_mixer_selem_id_t*>(alloca(size));
        std::memset(id, 0, size);
        m_alsa.snd_mixer_selem_id_set_index(id, 0);
        m_alsa.snd_mixer_selem_id_set_name(id, name);
        snd_mixer_elem_t* elem = m_alsa.snd_mixer_find_selem(m_mixer, id);
        return elem && m_alsa.snd_mixer_selem_has_playback_volume(elem) ? elem : nullptr;
    }

    // One set of library functions is shared by all objects of this class.
    Alsa& m_alsa = alsa();
    char m_device[128] = {};
    snd_mixer_t* m_mixer = nullptr;
    const char* m_elemName = nullptr;   // the element found last
};

} // namespace

// Opens nothing yet: the library and the mixer wait for the first volume call. The name is copied,
// so the caller's string may go away.
std::unique_ptr<AlsaWaveOut> makeAlsaWaveOut(const char* device)
{
    return std::make_unique<AlsaMixerWaveOut>(device);
}

} // namespace platform
