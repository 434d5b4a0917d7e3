# SPDX-License-Identifier: GPL-3.0-or-later
# Pieces every port shares: the seam (drives(), shell(), ... and their fake
# hooks), the port's Port.cpp that chooses its implementations, and the code
# that needs only Qt, C++ or POSIX. A port whose system is not POSIX replaces
# the posix/ files listed here. The store's Run key is an XDG autostart entry
# (xdg/); xdg/'s other pieces are taken by a port that wants them.
set(_c ${DORVANE_PLATFORM_API}/common)
set(_p ${DORVANE_PLATFORM_API}/posix)
set(_x ${DORVANE_PLATFORM_API}/xdg)
dorvane_platform_piece(common
  SOURCES
    ${DORVANE_PLATFORM_API}/Port.h
    ${_c}/Seam.cpp
    ${DORVANE_PLATFORM_API}/${DORVANE_PLATFORM}/Port.cpp
    ${_c}/Desktop.cpp
    ${_c}/DrivesQuery.h
    ${_c}/DrivesQuery.cpp
    ${_c}/DrivesLetterMemory.h
    ${_c}/DrivesRegistryMemory.cpp
    ${_c}/CopyUi.h
    ${_c}/FileCopyDialogs.h
    ${_c}/FileCopyDialogs.cpp
    ${_c}/PerfCalendar.cpp
    ${_c}/PerfBlockWriter.h
    ${_c}/PerfBlockWriter.cpp
    ${_p}/Files.cpp
    ${_p}/InstanceLock.cpp
    ${_p}/Termination.cpp
  LIBS platform_store)

# Settings store (registry key stand-in) and the Run key's autostart entries.
dorvane_platform_piece(store
  SOURCES
    ${DORVANE_PLATFORM_API}/Registry.h
    ${_p}/Registry.cpp
    ${_p}/RegistryFile.h
    ${_p}/RegistryFile.cpp
    ${_x}/Autostart.h
    ${_x}/Autostart.cpp
  LIBS platform_common)

dorvane_platform_piece(hostinfo
  SOURCES
    ${DORVANE_PLATFORM_API}/HostInfo.h
    ${_p}/HostInfo.cpp)
