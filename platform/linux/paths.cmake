# Data folders, the user's folder and languages: the freedesktop ones.
include(${DORVANE_PLATFORM_API}/xdg/paths.cmake)
