# Settings store (registry key stand-in) and the Run key's autostart entries.
dorvane_platform_piece(store
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/Registry.h
    ${CMAKE_CURRENT_LIST_DIR}/linux/Registry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/linux/RegistryFile.h
    ${CMAKE_CURRENT_LIST_DIR}/linux/RegistryFile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/linux/Autostart.h
    ${CMAKE_CURRENT_LIST_DIR}/linux/Autostart.cpp
  LIBS platform_desktop platform_paths)
