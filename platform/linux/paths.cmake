# SPDX-License-Identifier: GPL-3.0-or-later
# Data folders, the user's folder and languages: the freedesktop ones.
include(${DORVANE_PLATFORM_API}/xdg/paths.cmake)
