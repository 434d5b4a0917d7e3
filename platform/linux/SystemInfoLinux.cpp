// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/SystemInfoLinux.h"

#include "platform/linux/MemoryInfo.h"
#include "platform/linux/PowerStatus.h"

#include <QFile>

#include <malloc.h>

namespace platform {

// Puts the root before the system's paths and hands them to the memory and power readers, with the
// memory path built once here and the power path at each call.
LinuxSystemInfo::LinuxSystemInfo(QString root) : root_(std::move(root))
{
    // "/tmp/x//" becomes "/tmp/x", because path() appends names that begin with a slash; a lone
    // "/" stays.
    while (root_.size() > 1 && root_.endsWith(u'/'))
        root_.chop(1);
    meminfo_ = QFile::encodeName(path(QStringLiteral("/proc/meminfo")));
}

QString LinuxSystemInfo::path(const QString& rel) const
{
    return root_ == u'/' || root_.isEmpty() ? rel : root_ + rel;
}

bool LinuxSystemInfo::GlobalMemoryStatusEx(MEMORYSTATUSEX* status)
{
    return readMemoryStatus(meminfo_.constData(), status);
}

bool LinuxSystemInfo::GetSystemPowerStatus(SYSTEM_POWER_STATUS* status)
{
    if (!status)
        return false;
    readPowerStatus(path(QStringLiteral("/sys/class/power_supply")), status);
    return true;
}

void LinuxSystemInfo::ReleaseFreeHeap()
{
    // Zero keeps no spare room at the top of the heap.
    malloc_trim(0);
}

} // namespace platform
