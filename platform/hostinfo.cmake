dorvane_platform_piece(hostinfo
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/HostInfo.h
    ${CMAKE_CURRENT_LIST_DIR}/linux/HostInfo.cpp
)
