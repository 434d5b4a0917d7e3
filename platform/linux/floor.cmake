# SPDX-License-Identifier: GPL-3.0-or-later
# The two system calls the shared pieces ask for: the exclusive rename
# (renameat2) and a worker held to its caller's processor.
dorvane_platform_piece(floor
  SOURCES
    ${DORVANE_PLATFORM_API}/SystemCalls.h
    ${CMAKE_CURRENT_LIST_DIR}/RenameNoReplace.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ThreadHold.cpp)
