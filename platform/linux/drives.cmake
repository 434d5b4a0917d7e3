# Drive letters over the mount table (libmount), labels (libblkid) and the
# letter memory kept in the settings store. Both libraries are opened at run
# time when the table or a label is read: only their headers are used here.
dorvane_platform_piece(drives
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/MountTable.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DrivesLinux.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ThreadHold.cpp
  LIBS ${CMAKE_DL_LIBS} platform_common platform_store)
target_include_directories(platform_drives PRIVATE ${MOUNT_INCLUDE_DIRS} ${BLKID_INCLUDE_DIRS})
