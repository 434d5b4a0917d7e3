# SPDX-License-Identifier: GPL-3.0-or-later
# Memory (/proc/meminfo) and power (/sys/class/power_supply) status.
dorvane_platform_piece(system
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/SystemInfoLinux.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MemoryInfo.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PowerStatus.cpp
  LIBS platform_base)
