# SPDX-License-Identifier: GPL-3.0-or-later
# The start with network shares that hang.
if(DORVANE_PLATFORM STREQUAL "linux")
  dorvane_add_bench(bench_hung_start SOURCES hung_start.cpp LIBS dorvane_core)
endif()
