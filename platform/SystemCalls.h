// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two calls the shared pieces need that POSIX has no word for. Each port
// defines them in its floor piece (<port>/floor.cmake), below everything
// else: plain wrappers with no state, nothing a test needs to fake.
#include <thread>

namespace platform::port {

// Renames `from` to `to` unless something is already at `to`. 0 on success;
// -1 with errno otherwise: EEXIST when `to` exists, EINVAL or ENOSYS when the
// system or the file system cannot rename exclusively.
int RenameNoReplace(const char* from, const char* to);

// Keeps a worker thread on the processor its caller runs on, where the
// system allows it; `held` is the processor it was last held to (-1: none).
// A port may do nothing.
void HoldToCallersProcessor(std::thread::native_handle_type thread, int& held);

} // namespace platform::port
