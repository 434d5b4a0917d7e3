# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the layering check at every build; a bad include fails `cmake --build`.
add_custom_target(dorvane_layers ALL
  COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake
  COMMENT "Checking the include layering"
  VERBATIM)
add_dependencies(dorvane_measure dorvane_layers)
