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
  "relative_upward|measure/Volume.cpp|#include \"../settings/Settings.h\"|1"
  "relative_deep|measure/deep/Part.h|#include \"../../main/Principal.h\"|1"
  "beside_the_file|settings/Store.cpp|#include \"Settings.h\"|0"
  "system_header|measure/Volume.cpp|#include <QWidget>|0"
  "gauge_to_measure|gauge/DefautJaugeRix.cpp|#include \"measure/BarColors.h\"|1"
  "gauge_to_platform|gauge/DefautJaugeRix.cpp|#include \"../platform/Drives.h\"|1"
  "port_from_main|main/Principal.cpp|#include \"platform/linux/MemoryInfo.h\"|1"
  "port_from_shared|platform/common/Seam.cpp|#include \"platform/linux/MemoryInfo.h\"|1"
  "port_relative|platform/posix/Files.cpp|#include \"../linux/MemoryInfo.h\"|1"
  "port_from_other_port|platform/null/Port.cpp|#include \"platform/linux/MemoryInfo.h\"|1"
  "port_from_suite|tests/drives/test_drives.cpp|#include \"platform/linux/MemoryInfo.h\"|1"
  "port_itself|platform/linux/Port.cpp|#include \"platform/linux/MemoryInfo.h\"|0"
  "port_beside|platform/linux/Port.cpp|#include \"MemoryInfo.h\"|0"
  "port_own_tests|tests/linux/test_memory.cpp|#include \"platform/linux/MemoryInfo.h\"|0"
  "shared_xdg|platform/null/Port.cpp|#include \"platform/xdg/Autostart.h\"|0"
)
# Headers the lines above name: a name is resolved to a file, as the compiler
# does.
set(_headers main/Principal.h main/Timer.h main/Caption.h settings/Settings.h settings/Config.h
  measure/Updaters.h measure/BarColors.h measure/MainTexts.h mainwindow/Principal.h
  gauge/DefautJaugeRix.h platform/Drives.h platform/linux/MemoryInfo.h platform/null/Port.cpp
  platform/common/Seam.cpp platform/posix/Files.cpp platform/xdg/Autostart.h)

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
  foreach(_h IN LISTS _headers)
    file(WRITE "${_root}/${_h}" "// a header\n")
  endforeach()
  file(WRITE "${_root}/main/Principal.cpp" "#include \"settings/Config.h\"\n#include \"measure/Updaters.h\"\n")
  file(WRITE "${_root}/settings/Settings.cpp" "#include \"measure/MainTexts.h\"\n")
  file(WRITE "${_root}/measure/Base.cpp" "#include \"gauge/DefautJaugeRix.h\"\n#include \"platform/Drives.h\"\n")
  file(WRITE "${_root}/${_file}" "// a unit\n${_line}\nint x;\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${_root} "-DSCAN=main;settings;measure;gauge;platform;tests"
                          -P ${CHECK}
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
