# Drive letters over the mount table (libmount), labels (libblkid) and the
# letter memory kept in the settings store.
dorvane_platform_piece(drives
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/linux/MountTable.cpp
    ${CMAKE_CURRENT_LIST_DIR}/linux/DrivesLinux.cpp
    ${CMAKE_CURRENT_LIST_DIR}/linux/DrivesRegistryMemory.cpp
    ${CMAKE_CURRENT_LIST_DIR}/linux/DrivesGlobal.cpp
  LIBS PkgConfig::MOUNT PkgConfig::BLKID platform_store)
