# SPDX-License-Identifier: GPL-3.0-or-later
# Opening drives and the copy queue: the freedesktop ones (the exclusive
# rename, renameat2, is in floor.cmake).
include(${DORVANE_PLATFORM_API}/xdg/shell.cmake)
