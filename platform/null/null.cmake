# SPDX-License-Identifier: GPL-3.0-or-later
# The null port: its Port.cpp (in the seam) has nothing there for each
# service; its floor piece the two system calls, done without the system.
dorvane_platform_piece(floor SOURCES ${DORVANE_PLATFORM_API}/SystemCalls.h ${CMAKE_CURRENT_LIST_DIR}/Floor.cpp)
