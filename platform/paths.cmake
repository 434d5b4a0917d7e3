# Data folders, the user's folder and languages (XDG, gettext), and reading
# small files that must not block.
dorvane_platform_piece(paths
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/DataPaths.h
    ${CMAKE_CURRENT_LIST_DIR}/Files.h
    ${CMAKE_CURRENT_LIST_DIR}/linux/DataPaths.cpp
    ${CMAKE_CURRENT_LIST_DIR}/linux/Files.cpp
  LIBS platform_desktop)
