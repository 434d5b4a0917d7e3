# Wave-out volume through the ALSA mixer.
dorvane_platform_piece(audio SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Audio.h
  ${CMAKE_CURRENT_LIST_DIR}/linux/WaveOutAlsa.h
  ${CMAKE_CURRENT_LIST_DIR}/linux/WaveOutAlsa.cpp
  LIBS PkgConfig::ALSA)
