// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/SoundPresence.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

// Answers from environment variables and file look-ups alone whether sound may work here.
// soundDevicePresent goes through its sources until one hits: a named pulse server, a card's
// control device, the servers' sockets, then the configuration files. The overload taking a device
// name fills SoundPlaces from the environment and asks the same question. An unset or empty folder
// counts as nothing found, so getenv results can be passed on unchecked.
bool exists(const char* folder, const char* name)
{
    if (!folder || !*folder)
        return false;
    char path[4096];
    const int n = std::snprintf(path, sizeof path, "%s/%s", folder, name);
    // snprintf returns the full length wanted, so a path cut short is refused instead of being
    // tested as another file.
    return n > 0 && size_t(n) < sizeof path && ::access(path, F_OK) == 0;
}

// A control device of a card: controlC0, controlC1...
bool hasCard(const char* devSnd)
{
    // Read with the raw system call into a stack buffer, because opendir would allocate.
    const int fd = ::open(devSnd, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    alignas(8) char buf[4096];
    bool found = false;
    for (;;) {
        const long got = ::syscall(SYS_getdents64, fd, buf, sizeof buf);
        if (got <= 0)
            break;
        for (long off = 0; off < got && !found;) {
            // struct linux_dirent64: ino (8), off (8), reclen (2), type (1), name
            unsigned short reclen = 0;
            std::memcpy(&reclen, buf + off + 16, sizeof reclen);
            if (reclen == 0)
                break;
            // The name starts at 8 + 8 + 2 + 1 = 19. Eight characters are compared, so controlC0
            // matches and pcmC0D0p does not.
            found = std::strncmp(buf + off + 19, "controlC", 8) == 0;
            off += reclen;
        }
        if (found)
            break;
    }
    ::close(fd);
    return found;
}

} // namespace

SoundPlaces SoundPlaces::fromEnvironment()
{
    SoundPlaces p;
    p.runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    p.home = std::getenv("HOME");
    p.pulseServer = std::getenv("PULSE_SERVER");
    p.pulseRuntime = std::getenv("PULSE_RUNTIME_PATH");
    return p;
}

bool soundDevicePresent(const SoundPlaces& p)
{
    if (p.pulseServer && *p.pulseServer)
        return true;
    return hasCard(p.devSnd) || pulseServerAnnounced(p) || exists(p.runtimeDir, "pipewire-0")
           || exists(p.home, ".asoundrc") || exists(p.home, ".config/alsa/asoundrc")
           || (p.systemConfig && ::access(p.systemConfig, F_OK) == 0);
}

bool pulseServerAnnounced(const SoundPlaces& p)
{
    if (p.pulseServer && *p.pulseServer)
        return true;
    // A set PULSE_RUNTIME_PATH replaces the runtime folder: without a socket there, the usual one
    // is not tried.
    return p.pulseRuntime && *p.pulseRuntime ? exists(p.pulseRuntime, "native") : exists(p.runtimeDir, "pulse/native");
}

bool soundDevicePresent(const char* device)
{
    (void)device;   // every name goes through the same cards, servers and configurations
    return soundDevicePresent(SoundPlaces::fromEnvironment());
}

} // namespace platform
