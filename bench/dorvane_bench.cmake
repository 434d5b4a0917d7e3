# SPDX-License-Identifier: GPL-3.0-or-later
# The main window's passes, the gauge paint and a helper listing the drives
# Dorvane shows (used by footprint.sh to give its peers the same drives).
set(_bench_alloc ${CMAKE_CURRENT_SOURCE_DIR}/AllocCount.cpp)

function(dorvane_bench_alloc target)
  # Qt's containers allocate with malloc: count it too, except where a
  # sanitizer owns malloc.
  if(NOT DORVANE_SANITIZE)
    target_compile_definitions(${target} PRIVATE DORVANE_BENCH_WRAP_MALLOC)
  endif()
endfunction()

dorvane_add_bench(bench_princ_passes
  SOURCES princ_passes.cpp BenchFakes.h QtBenchMain.cpp ${_bench_alloc}
  LIBS dorvane_core)
dorvane_bench_alloc(bench_princ_passes)

dorvane_add_bench(bench_gauge_paint
  SOURCES gauge_paint.cpp QtBenchMain.cpp ${_bench_alloc}
  LIBS dorvane_core)
dorvane_bench_alloc(bench_gauge_paint)

add_executable(bench_list_drives list_drives.cpp)
target_link_libraries(bench_list_drives PRIVATE dorvane_platform)

if(DORVANE_PLATFORM STREQUAL "linux")
  # Start-to-first-window timer for footprint.sh (X11).
  add_executable(bench_first_paint first_paint.cpp)
  target_link_libraries(bench_first_paint PRIVATE PkgConfig::XCB)

  # The refresh pass over ten tmpfs mounts in a private mount namespace.
  dorvane_add_bench(bench_refresh_tmpfs
    SOURCES refresh_tmpfs.cpp ${_bench_alloc}
    LIBS dorvane_core)
  dorvane_bench_alloc(bench_refresh_tmpfs)

  # A program's CPU and wakeups while mounts come and go, in a mount
  # namespace of its own with a large table.
  add_executable(bench_mount_storm mount_storm.cpp)

  # The rebuild after a device change over six tmpfs drives, and the check
  # that finds nothing shown changed.
  dorvane_add_bench(bench_device_change
    SOURCES device_change.cpp ${_bench_alloc}
    LIBS dorvane_core)
  dorvane_bench_alloc(bench_device_change)

  # The memory gauge's /proc/meminfo read.
  dorvane_add_bench(bench_system_reads
    SOURCES system_reads.cpp ${_bench_alloc}
    LIBS platform_system)
  dorvane_bench_alloc(bench_system_reads)
endif()

# The toolkit's floor for footprint.sh.
add_executable(bench_floor floor.cpp)
target_link_libraries(bench_floor PRIVATE Qt6::Widgets)

# Heap held after each start-up step.
add_executable(bench_startup_heap startup_heap.cpp)
target_link_libraries(bench_startup_heap PRIVATE dorvane_core)


if(DORVANE_PLATFORM STREQUAL "linux")
  # The status pass with six volume rows while a sound device is announced
  # but absent: loads and threads per pass.
  dorvane_add_bench(bench_sound_absent
    SOURCES sound_absent.cpp QtBenchMain.cpp ${_bench_alloc}
    LIBS dorvane_core platform_audio)
  dorvane_bench_alloc(bench_sound_absent)
  set_target_properties(bench_sound_absent PROPERTIES ENABLE_EXPORTS ON)
  target_link_libraries(bench_sound_absent PRIVATE ${CMAKE_DL_LIBS})
endif()
