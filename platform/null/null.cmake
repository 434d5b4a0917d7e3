# SPDX-License-Identifier: GPL-3.0-or-later
# The null port: one piece with nothing there for each interface; needs only
# Qt and the shared pieces.
dorvane_platform_piece(null
  SOURCES ${DORVANE_PLATFORM_API}/DeviceMonitor.h ${CMAKE_CURRENT_LIST_DIR}/System.cpp
  LIBS platform_common)
