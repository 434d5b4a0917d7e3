/*
 * Hands out one shared drive table: a Linux one built on first use, or the object given to
 * setDrives while that is not null.
 */
#include "platform/Drives.h"
#include "platform/linux/DrivesLinux.h"

namespace platform {

namespace {

Drives* g_fake = nullptr;

Drives& systemDrives()
{
    static LinuxDrives instance([] {
        LinuxDrives::Options o;
        o.memory = makeRegistryLetterMemory();
        return o;
    }());
    return instance;
}

} // namespace

Drives& drives()
{
    return g_fake ? *g_fake : systemDrives();
}

void setDrives(Drives* fake)
{
    g_fake = fake;
}

} // namespace platform
