# SPDX-License-Identifier: GPL-3.0-or-later
# Opening drives in the file manager (D-Bus, then the default handler) and
# the copy queue; the exclusive rename comes from the port's floor piece.
dorvane_platform_piece(shell
  SOURCES
    ${DORVANE_PLATFORM_API}/Shell.h
    ${CMAKE_CURRENT_LIST_DIR}/ShellImpl.h
    ${CMAKE_CURRENT_LIST_DIR}/ShellImpl.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FileCopy.h
    ${CMAKE_CURRENT_LIST_DIR}/FileCopy.cpp
  LIBS platform_base Qt6::DBus)
