# SPDX-License-Identifier: GPL-3.0-or-later
# Pieces every port shares. platform_base is the floor of the shared code:
# the code that needs only Qt, C++ or POSIX and calls nothing above it (the
# port's floor piece below it gives the two system calls of SystemCalls.h).
# A port whose system is not POSIX replaces the posix/ files listed here.
# The store's Run key is an XDG autostart entry (xdg/); xdg/'s other pieces
# are taken by a port that wants them.
set(_c ${DORVANE_PLATFORM_API}/common)
set(_p ${DORVANE_PLATFORM_API}/posix)
set(_x ${DORVANE_PLATFORM_API}/xdg)
dorvane_platform_piece(base
  SOURCES
    ${DORVANE_PLATFORM_API}/SystemCalls.h
    ${DORVANE_PLATFORM_API}/DeviceMonitor.h
    ${_c}/Desktop.cpp
    ${_c}/DrivesQuery.h
    ${_c}/DrivesQuery.cpp
    ${_c}/DrivesLetterMemory.h
    ${_c}/CopyUi.h
    ${_c}/FileCopyDialogs.h
    ${_c}/FileCopyDialogs.cpp
    ${_c}/PerfCalendar.cpp
    ${_c}/PerfBlockWriter.h
    ${_c}/PerfBlockWriter.cpp
    ${_p}/Files.cpp
    ${_p}/InstanceLock.h
    ${_p}/InstanceLock.cpp
    ${_p}/Termination.cpp
    ${_x}/BaseFolders.h
    ${_x}/BaseFolders.cpp
  LIBS platform_floor)

# Settings store (registry key stand-in), the Run key's autostart entries and
# the drive letters kept in the store.
dorvane_platform_piece(store
  SOURCES
    ${DORVANE_PLATFORM_API}/Registry.h
    ${_p}/Registry.cpp
    ${_p}/RegistryFile.h
    ${_p}/RegistryFile.cpp
    ${_x}/Autostart.h
    ${_x}/Autostart.cpp
    ${_c}/DrivesRegistryMemory.cpp
  LIBS platform_base)

dorvane_platform_piece(hostinfo
  SOURCES
    ${DORVANE_PLATFORM_API}/HostInfo.h
    ${_p}/HostInfo.cpp)
