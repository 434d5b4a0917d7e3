# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the layering check at every build; a bad include fails `cmake --build`.
add_custom_target(dorvane_layers ALL
  COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake
  COMMENT "Checking the include layering"
  VERBATIM)
add_dependencies(dorvane_measure dorvane_layers)

# Each layer's library linked alone, whole, with only what it declares it
# uses below it, into a throwaway shared object that may leave nothing
# undefined: a call upward, declared by hand without an include, fails the
# build of dorvane. rixlib is linked the same way. A sanitized build leaves
# its runtime's symbols to the program, so it is not checked.
if(NOT DORVANE_SANITIZE)
  target_link_options(rixlib PRIVATE LINKER:--no-undefined)
  foreach(_layer IN ITEMS measure settings main)
    add_library(dorvane_${_layer}_linkcheck SHARED ${CMAKE_SOURCE_DIR}/cmake/LayerLink.cpp)
    target_link_libraries(dorvane_${_layer}_linkcheck PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,dorvane_${_layer}>")
    target_link_options(dorvane_${_layer}_linkcheck PRIVATE LINKER:--no-undefined)
    set_target_properties(dorvane_${_layer}_linkcheck PROPERTIES
      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/layer-linkcheck)
    add_dependencies(dorvane dorvane_${_layer}_linkcheck)
  endforeach()
  # The platform layer links one way: each piece (the floor, platform_base,
  # the store, the port's pieces) with only what it declares below it, so a
  # piece that calls the seam or a piece beside it fails the build too.
  get_property(_platform_pieces GLOBAL PROPERTY DORVANE_PLATFORM_PIECES)
  foreach(_piece IN LISTS _platform_pieces)
    add_library(${_piece}_linkcheck SHARED ${CMAKE_SOURCE_DIR}/cmake/LayerLink.cpp)
    target_link_libraries(${_piece}_linkcheck PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${_piece}>")
    target_link_options(${_piece}_linkcheck PRIVATE LINKER:--no-undefined)
    set_target_properties(${_piece}_linkcheck PROPERTIES
      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/layer-linkcheck)
    add_dependencies(dorvane ${_piece}_linkcheck)
  endforeach()
endif()
