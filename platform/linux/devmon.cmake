# SPDX-License-Identifier: GPL-3.0-or-later
dorvane_platform_piece(devmon
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/DeviceMonitorLinux.h
    ${CMAKE_CURRENT_LIST_DIR}/DeviceMonitorLinux.cpp
  LIBS platform_base)
