// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/SoundWatch.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <sys/inotify.h>
#include <unistd.h>

namespace platform {

namespace {

// Watches the folders where cards, sockets and configurations appear, and turns their inotify
// events into one yes or no. The constructor lists the places, the first changed() starts the
// watches, and later calls drain the queue and match each event against every place. A missing
// folder is replaced by a watch on its parent until it appears. Without inotify, changed() falls
// back to a clock.
constexpr unsigned Mask = IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB | IN_ONLYDIR | IN_MASK_ADD;
constexpr long long PollMs = 5000;

long long nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

std::string join(const char* dir, const char* name)
{
    if (!dir || !*dir)
        return {};
    std::string s(dir);
    if (name && *name)
        s.append("/").append(name);
    return s;
}

// "/dev/snd" gives "/dev". A path without a slash, or directly under the root, gives an empty
// string, which watch() takes as nothing to watch.
std::string parentOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

const char* baseOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

// "unix:/run/x/native" or "/run/x/native", the first of a list of servers;
// empty for a network server.
std::string unixSocketOf(const char* servers)
{
    if (!servers)
        return {};
    std::string first(servers);
    first = first.substr(0, first.find(' '));
    // rfind from position 0 tests only the start of the string.
    if (first.rfind("unix:", 0) == 0)
        first.erase(0, 5);
    return !first.empty() && first[0] == '/' ? first : std::string();
}

} // namespace

SoundWatch::SoundWatch(const SoundPlaces& p)
{
    const std::string system = p.systemConfig ? std::string(p.systemConfig) : std::string();
    const std::string runtime = join(p.runtimeDir, nullptr);
    // Each place holds a folder, the parent to fall back on (empty for none) and the names that
    // count.
    m_places[0] = {join(p.devSnd, nullptr), parentOf(join(p.devSnd, nullptr)), {"controlC*", nullptr}};
    m_places[1] = {runtime, {}, {"pipewire-0", nullptr}};
    if (p.pulseRuntime && *p.pulseRuntime)
        m_places[2] = {join(p.pulseRuntime, nullptr), parentOf(join(p.pulseRuntime, nullptr)), {"native", nullptr}};
    else
        m_places[2] = {join(p.runtimeDir, "pulse"), runtime, {"native", nullptr}};
    m_places[3] = {join(p.home, nullptr), {}, {".asoundrc", nullptr}};
    m_places[4] = {join(p.home, ".config/alsa"), join(p.home, ".config"), {"asoundrc", nullptr}};
    m_places[5] = {parentOf(system), {}, {baseOf(system), nullptr}};
    m_systemName = baseOf(system);
    // The line above points into the local string, which ends with the constructor. The member
    // copy lives as long as the place that points to it.
    m_places[5].names[0] = m_systemName.c_str();
    // A server named by its socket: the folder it is made in.
    const std::string server = unixSocketOf(p.pulseServer);
    if (!server.empty()) {
        m_serverName = baseOf(server);
        m_places[6] = {parentOf(server), {}, {m_serverName.c_str(), nullptr}};
    }
}

SoundWatch::~SoundWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void SoundWatch::watch(Place& p)
{
    if (p.dir.empty())
        return;
    p.wd = inotify_add_watch(m_fd, p.dir.c_str(), Mask);
    // The parent is watched only when the folder itself cannot be.
    if (p.wd < 0 && !p.parent.empty())
        p.parentWd = inotify_add_watch(m_fd, p.parent.c_str(), Mask);
}

bool SoundWatch::matters(const Place& p, const char* name) const
{
    for (const char* want : p.names) {
        if (!want || !*want)
            continue;
        const size_t len = std::strlen(want);
        // For "controlC*" the first 8 characters are compared, so controlC0 and controlC1 both
        // match.
        if (want[len - 1] == '*' ? std::strncmp(name, want, len - 1) == 0 : std::strcmp(name, want) == 0)
            return true;
    }
    return false;
}

bool SoundWatch::changed()
{
    // The watches are set before the caller makes its first try, so a change during that try is
    // reported by the next call.
    if (m_first) {
        m_first = false;
        m_lastPoll = nowMs();
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0)
            for (Place& place : m_places)
                watch(place);
        return true;
    }
    if (m_fd < 0) {
        const long long now = nowMs();
        if (now - m_lastPoll < PollMs)
            return false;
        m_lastPoll = now;
        return true;
    }
    bool news = false;
    alignas(inotify_event) char buf[4096];
    for (;;) {
        // Read until the non-blocking descriptor is empty; otherwise it would stay readable and
        // wake a waiting loop again.
        const ssize_t got = ::read(m_fd, buf, sizeof buf);
        if (got <= 0)
            break;
        for (ssize_t off = 0; off < got;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(buf + off);
            // Stepped before the event is handled, so that the continue below cannot stay on the
            // same event. len includes the padding after the name.
            off += ssize_t(sizeof(inotify_event) + ev->len);
            if (ev->mask & IN_Q_OVERFLOW) {
                // Events were dropped, so any place may have changed.
                news = true;
                continue;
            }
            const char* name = ev->len ? ev->name : "";
            // No stop at the first match: one folder has one watch descriptor, and the runtime
            // folder serves both pipewire-0 and, as parent, pulse.
            for (Place& p : m_places) {
                if (ev->wd == p.wd && (ev->mask & IN_IGNORED)) {
                    // The folder went away: wait for it to come back.
                    p.wd = -1;
                    if (!p.parent.empty())
                        p.parentWd = inotify_add_watch(m_fd, p.parent.c_str(), Mask);
                } else if (ev->wd == p.wd && matters(p, name)) {
                    news = true;
                } else if (p.wd < 0 && ev->wd == p.parentWd && std::strcmp(name, baseOf(p.dir)) == 0) {
                    watch(p);
                    // News even without an event for the entry itself: the socket may have been
                    // made before the new watch was in place.
                    news = true;
                }
            }
        }
    }
    return news;
}

} // namespace platform
