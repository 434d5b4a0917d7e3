// SPDX-License-Identifier: GPL-3.0-or-later
// The null port's system calls: no exclusive rename (the callers look, then
// rename), no processor placement.
#include "platform/SystemCalls.h"

#include <cerrno>

namespace platform::port {

int RenameNoReplace(const char*, const char*)
{
    errno = ENOSYS;
    return -1;
}

void HoldToCallersProcessor(std::thread::native_handle_type, int&) {}

} // namespace platform::port
