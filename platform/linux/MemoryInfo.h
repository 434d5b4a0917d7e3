// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Physical memory from /proc/meminfo.
#include "platform/System.h"

namespace platform {

// False (and *status untouched) when the file gives no MemTotal. Reads into
// a buffer on the stack and allocates nothing.
bool readMemoryStatus(const char* meminfoPath, MEMORYSTATUSEX* status);

} // namespace platform
