# SPDX-License-Identifier: GPL-3.0-or-later
# Each case: name | file | line | whether the check must refuse the tree.
# Every tree also holds the allowed directions (main -> settings -> measure).
set(_cases
  "measure_to_main|measure/DriveGauge.cpp|#include \"main/Principal.h\"|1"
  "measure_to_settings|measure/Updaters.h|#include \"settings/Settings.h\"|1"
  "settings_to_main|settings/Config.cpp|#include <main/Principal.h>|1"
  "spaced_directive|settings/Store.cpp|  #  include \"main/Timer.h\"|1"
  "nested_folder|measure/deep/Part.h|#include \"main/Caption.h\"|1"
  "allowed_only|settings/Config.cpp|#include \"measure/BarColors.h\"|0"
  "commented_out|measure/Volume.cpp|// #include \"main/Principal.h\"|0"
  "name_not_folder|measure/Volume.cpp|#include \"mainwindow/Principal.h\"|0"
)

set(_base "$ENV{DORVANE_TEST_TMP}")
if(NOT _base)
  set(_base "${CMAKE_CURRENT_BINARY_DIR}")
endif()
set(_failed "")
foreach(_case IN LISTS _cases)
  string(REPLACE "|" ";" _f "${_case}")
  list(GET _f 0 _name)
  list(GET _f 1 _file)
  list(GET _f 2 _line)
  list(GET _f 3 _refuse)
  set(_root "${_base}/layers/${_name}")
  file(REMOVE_RECURSE "${_root}")
  file(WRITE "${_root}/main/Principal.cpp" "#include \"settings/Config.h\"\n#include \"measure/Updaters.h\"\n")
  file(WRITE "${_root}/settings/Settings.cpp" "#include \"measure/MainTexts.h\"\n")
  file(WRITE "${_root}/measure/Base.cpp" "#include \"gauge/DefautJaugeRix.h\"\n#include \"platform/Drives.h\"\n")
  file(WRITE "${_root}/${_file}" "// a unit\n${_line}\nint x;\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${_root} -P ${CHECK}
    RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  if(_refuse)
    if(_rc EQUAL 0)
      string(APPEND _failed "${_name}: accepted\n")
    elseif(NOT _err MATCHES "${_file}")
      string(APPEND _failed "${_name}: refused without naming ${_file}:\n${_err}\n")
    endif()
  elseif(NOT _rc EQUAL 0)
    string(APPEND _failed "${_name}: refused:\n${_err}\n")
  endif()
endforeach()
if(_failed)
  message(FATAL_ERROR "Layering check:\n${_failed}")
endif()
