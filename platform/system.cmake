# Memory (/proc/meminfo) and power (/sys/class/power_supply) status.
dorvane_platform_piece(system
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/linux/SystemInfoLinux.cpp
    ${CMAKE_CURRENT_LIST_DIR}/linux/MemoryInfo.cpp
    ${CMAKE_CURRENT_LIST_DIR}/linux/PowerStatus.cpp)
