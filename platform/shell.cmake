dorvane_platform_piece(shell
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/Shell.h
    ${CMAKE_CURRENT_LIST_DIR}/linux/ShellImpl.h
    ${CMAKE_CURRENT_LIST_DIR}/linux/ShellImpl.cpp
    ${CMAKE_CURRENT_LIST_DIR}/linux/FileCopy.h
    ${CMAKE_CURRENT_LIST_DIR}/linux/FileCopy.cpp
    ${CMAKE_CURRENT_LIST_DIR}/linux/FileCopyDialogs.h
    ${CMAKE_CURRENT_LIST_DIR}/linux/FileCopyDialogs.cpp
  LIBS Qt6::DBus)
