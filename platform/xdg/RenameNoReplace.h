// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a port that takes the copy engine (xdg/shell.cmake) supplies beside
// it: the one call POSIX has no word for.

namespace platform::port {

// Renames `from` to `to` unless something is already at `to`. 0 on success;
// -1 with errno otherwise: EEXIST when `to` exists, EINVAL or ENOSYS when the
// system or the file system cannot rename exclusively.
int RenameNoReplace(const char* from, const char* to);

} // namespace platform::port
