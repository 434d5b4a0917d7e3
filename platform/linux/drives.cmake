# SPDX-License-Identifier: GPL-3.0-or-later
# Drive letters over the mount table (read by our own parser), labels
# (libblkid); the letter memory is given (Port.cpp: the store's). The label
# library is opened at run time when a label is read: only its header is
# used here.
dorvane_platform_piece(drives
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/MountTable.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DrivesLinux.cpp
  LIBS ${CMAKE_DL_LIBS} platform_base)
target_include_directories(platform_drives PRIVATE ${BLKID_INCLUDE_DIRS})
