# SPDX-License-Identifier: GPL-3.0-or-later
# Freedesktop desktop services a port takes by including this file: taskbar
# hints and window frames on X11 (xcb) and the icon theme's cache. The port
# adds its Desktop, which calls these, to platform_desktop.
dorvane_platform_piece(desktop
  SOURCES
    ${DORVANE_PLATFORM_API}/Desktop.h
    ${CMAKE_CURRENT_LIST_DIR}/DesktopX11.h
    ${CMAKE_CURRENT_LIST_DIR}/DesktopX11.cpp
    ${CMAKE_CURRENT_LIST_DIR}/IconThemeCache.cpp
    ${CMAKE_CURRENT_LIST_DIR}/IconCacheIndex.h
    ${CMAKE_CURRENT_LIST_DIR}/IconCacheIndex.cpp
  LIBS platform_base PkgConfig::XCB)
