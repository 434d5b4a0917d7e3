# Desktop services: single instance, screens, taskbar hints, error box,
# termination signals.
dorvane_platform_piece(desktop
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/Desktop.h
    ${CMAKE_CURRENT_LIST_DIR}/linux/Desktop.cpp
    ${CMAKE_CURRENT_LIST_DIR}/linux/DesktopX11.cpp
    ${CMAKE_CURRENT_LIST_DIR}/linux/InstanceLock.cpp
  LIBS PkgConfig::XCB)
