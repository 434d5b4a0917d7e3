# SPDX-License-Identifier: GPL-3.0-or-later
# Data folders, the user's folder and languages: the freedesktop ones, with
# the program's path from /proc.
include(${DORVANE_PLATFORM_API}/xdg/paths.cmake)
target_sources(platform_paths PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/DataPathsLinux.h
  ${CMAKE_CURRENT_LIST_DIR}/DataPathsLinux.cpp)
