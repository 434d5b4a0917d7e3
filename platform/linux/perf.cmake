# SPDX-License-Identifier: GPL-3.0-or-later
# Processor ticks from /proc/stat; the block is written by platform_base.
dorvane_platform_piece(perf SOURCES
  ${DORVANE_PLATFORM_API}/PerfData.h
  ${CMAKE_CURRENT_LIST_DIR}/PerfDataLinux.h
  ${CMAKE_CURRENT_LIST_DIR}/PerfDataLinux.cpp
  LIBS platform_base)
