#pragma once
// Physical memory from /proc/meminfo.
#include "platform/System.h"

#include <QString>

namespace platform {

// False (and *status untouched) when the file gives no MemTotal. Reads into
// a buffer on the stack and allocates nothing.
bool readMemoryStatus(const char* meminfoPath, MEMORYSTATUSEX* status);
bool readMemoryStatus(const QString& meminfoPath, MEMORYSTATUSEX* status);

} // namespace platform
