# SPDX-License-Identifier: GPL-3.0-or-later
# Data folders, the user's folder and languages (XDG, gettext). The port
# adds its DataPaths (the executable's path) to platform_paths.
dorvane_platform_piece(paths
  SOURCES
    ${DORVANE_PLATFORM_API}/DataPaths.h
    ${CMAKE_CURRENT_LIST_DIR}/DataPaths.h
    ${CMAKE_CURRENT_LIST_DIR}/DataPaths.cpp
  LIBS platform_base)
