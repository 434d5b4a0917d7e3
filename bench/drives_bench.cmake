# SPDX-License-Identifier: GPL-3.0-or-later
# The start with network shares that hang; the icon check on a hostile cache.
if(DORVANE_PLATFORM STREQUAL "linux")
  dorvane_add_bench(bench_hung_start SOURCES hung_start.cpp LIBS dorvane_core)
  dorvane_add_bench(bench_icon_check SOURCES icon_check.cpp LIBS platform_desktop Qt6::Widgets)
endif()
