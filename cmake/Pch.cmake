# SPDX-License-Identifier: GPL-3.0-or-later
# Parsing Qt's and the standard library's headers was about three quarters of
# each of the program's files' compile time, even at -O2 -g. One precompiled
# header of those its files include most serves every target of the program's
# folders; the tests have their own (tests/CMakeLists.txt), as they build
# with other flags. -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without it.
add_library(dorvane_pch OBJECT ${CMAKE_SOURCE_DIR}/cmake/Pch.cpp)
target_link_libraries(dorvane_pch PRIVATE Qt6::Widgets)
target_precompile_headers(dorvane_pch PRIVATE
  <algorithm> <functional> <memory> <mutex> <optional> <vector>
  <QByteArray> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QObject> <QPointer>
  <QRegularExpression> <QString> <QStringList> <QTimer>
  <QApplication> <QEvent> <QMouseEvent> <QPainter> <QWidget>)

# dorvane_use_pch(<dir>...): every compiled target defined in those folders and
# below, except the layering's link checks (one empty file each) and the
# targets that hide their symbols (the gauge's): the compiler does not check
# that flag against the header's, and what the header declares would keep
# its default visibility and leave rixlib as part of its interface.
function(dorvane_use_pch)
  foreach(_dir IN LISTS ARGN)
    get_property(_targets DIRECTORY ${_dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(_t IN LISTS _targets)
      get_target_property(_type ${_t} TYPE)
      get_target_property(_visibility ${_t} CXX_VISIBILITY_PRESET)
      if(_type MATCHES "^(OBJECT_LIBRARY|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$"
         AND NOT _visibility AND NOT _t MATCHES "_linkcheck$")
        target_precompile_headers(${_t} REUSE_FROM dorvane_pch)
      endif()
    endforeach()
    get_property(_subdirs DIRECTORY ${_dir} PROPERTY SUBDIRECTORIES)
    if(_subdirs)
      dorvane_use_pch(${_subdirs})
    endif()
  endforeach()
endfunction()
