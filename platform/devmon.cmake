dorvane_platform_piece(devmon
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/DeviceMonitor.h
    ${CMAKE_CURRENT_LIST_DIR}/linux/DeviceMonitorLinux.h
    ${CMAKE_CURRENT_LIST_DIR}/linux/DeviceMonitorLinux.cpp)
