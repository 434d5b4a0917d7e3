# SPDX-License-Identifier: GPL-3.0-or-later
# Opening drives and the copy queue: the freedesktop ones, with the exclusive
# rename (renameat2) here.
include(${DORVANE_PLATFORM_API}/xdg/shell.cmake)
target_sources(platform_shell PRIVATE ${CMAKE_CURRENT_LIST_DIR}/RenameNoReplace.cpp)
