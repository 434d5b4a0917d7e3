// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SystemCalls.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

namespace platform::port {

// Moves a file without replacing an existing target; where the headers lack RENAME_NOREPLACE, it
// fails with ENOSYS and touches nothing.
int RenameNoReplace(const char* from, const char* to)
{
#ifdef RENAME_NOREPLACE
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
#else
    (void)from;
    (void)to;
    errno = ENOSYS;
    return -1;
#endif
}

} // namespace platform::port
