// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SystemCalls.h"

#include <pthread.h>
#include <sched.h>

namespace platform::port {

// The caller waits while the worker runs: on the caller's processor a
// hand-off is one switch instead of two cross-processor wake-ups. Held anew
// only when the caller has moved.
void HoldToCallersProcessor(std::thread::native_handle_type thread, int& held)
{
    const int cpu = sched_getcpu();
    if (cpu < 0 || cpu == held)
        return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    if (pthread_setaffinity_np(thread, sizeof set, &set) == 0)
        held = cpu;
}

} // namespace platform::port
