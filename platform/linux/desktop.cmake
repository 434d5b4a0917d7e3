# SPDX-License-Identifier: GPL-3.0-or-later
# Desktop services: the freedesktop ones (xdg/), with the Wayland/X11 choice
# here; the portable rest is in platform_base.
include(${DORVANE_PLATFORM_API}/xdg/desktop.cmake)
target_sources(platform_desktop PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/DesktopLinux.h
  ${CMAKE_CURRENT_LIST_DIR}/Desktop.cpp)
