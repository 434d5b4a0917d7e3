// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tells when one of the places that announce a sound device changed: a card
// under /dev/snd, a sound server's socket, an ALSA configuration. While no
// device answers, a caller retries only after such a change, so waiting
// costs one read of an inotify descriptor, not a mixer open with its plugin
// and threads.
#include "platform/linux/SoundPresence.h"

#include <string>

namespace platform {

class SoundWatch {
public:
    explicit SoundWatch(const SoundPlaces& places);
    ~SoundWatch();
    SoundWatch(const SoundWatch&) = delete;
    SoundWatch& operator=(const SoundWatch&) = delete;

    // Whether a place changed since the last call; true at the first call,
    // which also starts watching. Without inotify, true at most every few
    // seconds.
    bool changed();
    // Readable when changed() may have news (-1 before the first call and
    // without inotify).
    int descriptor() const { return m_fd; }

private:
    struct Place {
        std::string dir;       // the folder watched
        std::string parent;    // where it may appear, when it is missing
        const char* names[2];  // entries that matter in it (a prefix when ending in '*')
        int wd = -1;
        int parentWd = -1;
    };
    void watch(Place& p);
    bool matters(const Place& p, const char* name) const;

    Place m_places[7];
    std::string m_systemName;
    std::string m_serverName;
    int m_fd = -1;
    bool m_first = true;
    long long m_lastPoll = 0;   // without inotify, in ms
};

} // namespace platform
