# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DROOT=<source root> -P CheckLayers.cmake
# Fails when a lower folder includes a higher one: measure/ may include
# neither settings/ nor main/, settings/ may not include main/, the platform
# layer none of the three (and its shared pieces nothing of the Linux port),
# and the gauge library nothing of the program.
if(NOT ROOT)
  message(FATAL_ERROR "CheckLayers: ROOT not set")
endif()
set(_rules "measure:settings;measure:main;settings:main"
           "platform:measure;platform:settings;platform:main"
           "gauge:platform;gauge:measure;gauge:settings;gauge:main"
           "platform/common:platform/linux;platform/posix:platform/linux;platform/null:platform/linux")
set(_bad "")
foreach(_rule IN LISTS _rules)
  string(REPLACE ":" ";" _pair "${_rule}")
  list(GET _pair 0 _lower)
  list(GET _pair 1 _upper)
  file(GLOB_RECURSE _files "${ROOT}/${_lower}/*.h" "${ROOT}/${_lower}/*.cpp")
  foreach(_f IN LISTS _files)
    file(STRINGS "${_f}" _hits REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]${_upper}/")
    foreach(_h IN LISTS _hits)
      file(RELATIVE_PATH _rel "${ROOT}" "${_f}")
      string(STRIP "${_h}" _h)
      string(APPEND _bad "  ${_rel}: ${_h}\n")
    endforeach()
  endforeach()
endforeach()
if(_bad)
  message(FATAL_ERROR "Include against the layering (main -> settings -> measure -> gauge, platform):\n${_bad}")
endif()
