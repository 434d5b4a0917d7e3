# Processor performance data (/proc/stat on Linux).
dorvane_platform_piece(perf SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PerfData.h
  ${CMAKE_CURRENT_LIST_DIR}/linux/PerfData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/PerfDataLinux.h
  ${CMAKE_CURRENT_LIST_DIR}/linux/PerfDataLinux.cpp)
