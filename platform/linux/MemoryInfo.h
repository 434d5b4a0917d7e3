#pragma once
// Physical memory from /proc/meminfo.
#include "platform/System.h"

#include <QString>

namespace platform {

// False (and *status untouched) when the file gives no MemTotal.
bool readMemoryStatus(const QString& meminfoPath, MEMORYSTATUSEX* status);

} // namespace platform
