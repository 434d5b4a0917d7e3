# SPDX-License-Identifier: GPL-3.0-or-later
# Data folders, the user's folder and languages (XDG, gettext).
dorvane_platform_piece(paths
  SOURCES
    ${DORVANE_PLATFORM_API}/DataPaths.h
    ${CMAKE_CURRENT_LIST_DIR}/DataPaths.cpp
  LIBS platform_desktop)
