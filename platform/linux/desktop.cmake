# SPDX-License-Identifier: GPL-3.0-or-later
# Desktop services: Wayland/X11 choice, taskbar hints and window frames
# (xcb); the portable rest is in platform_common.
dorvane_platform_piece(desktop
  SOURCES
    ${DORVANE_PLATFORM_API}/Desktop.h
    ${CMAKE_CURRENT_LIST_DIR}/Desktop.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DesktopX11.cpp
    ${CMAKE_CURRENT_LIST_DIR}/IconThemeCache.cpp
    ${CMAKE_CURRENT_LIST_DIR}/IconCacheIndex.cpp
  LIBS platform_common PkgConfig::XCB)
