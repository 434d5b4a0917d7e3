# SPDX-License-Identifier: GPL-3.0-or-later
# Wave-out volume through a pulse-protocol server's client library or the
# ALSA mixer. libpulse and libasound are opened at run time once a volume row
# asks and a device is there: only their headers are used here.
dorvane_platform_piece(audio SOURCES
  ${DORVANE_PLATFORM_API}/Audio.h
  ${CMAKE_CURRENT_LIST_DIR}/WaveOutAlsa.h
  ${CMAKE_CURRENT_LIST_DIR}/WaveOutAlsa.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundPresence.h
  ${CMAKE_CURRENT_LIST_DIR}/SoundPresence.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundWatch.h
  ${CMAKE_CURRENT_LIST_DIR}/SoundWatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WaveOutPulse.h
  ${CMAKE_CURRENT_LIST_DIR}/WaveOutPulse.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WaveOutSystem.h
  ${CMAKE_CURRENT_LIST_DIR}/WaveOutSystem.cpp
  LIBS ${CMAKE_DL_LIBS} platform_base)
target_include_directories(platform_audio PRIVATE ${ALSA_INCLUDE_DIRS} ${PULSE_INCLUDE_DIRS})
