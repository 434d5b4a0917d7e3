# Wave-out volume through the ALSA mixer. libasound is opened at run time
# once a volume row asks and a device is there: only its headers are used here.
dorvane_platform_piece(audio SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Audio.h
  ${CMAKE_CURRENT_LIST_DIR}/linux/WaveOutAlsa.h
  ${CMAKE_CURRENT_LIST_DIR}/linux/WaveOutAlsa.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/SoundPresence.h
  ${CMAKE_CURRENT_LIST_DIR}/linux/SoundPresence.cpp
  LIBS ${CMAKE_DL_LIBS})
target_include_directories(platform_audio PRIVATE ${ALSA_INCLUDE_DIRS})
