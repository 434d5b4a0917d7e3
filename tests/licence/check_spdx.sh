#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file (C++, CMake, shell, Python, and any script with a "#!"
# line) names its licence in its first lines:
#   SPDX-License-Identifier: GPL-3.0-or-later
# Usage: sh tests/licence/check_spdx.sh [SOURCE_DIR]
set -u
cd "${1:-${DORVANE_SOURCE_DIR:-.}}" || exit 1
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    list() { git ls-files -co --exclude-standard; }
else
    list() { find . -path './build*' -prune -o -path ./.git -prune -o -path './obj-*' -prune -o -type f -print | sed 's|^\./||'; }
fi
missing=0
checked=0
tab=$(printf '\t')
for f in $(list | grep -v -e ' ' -e "$tab"); do
    [ -f "$f" ] || continue
    case $f in
        */fixtures/*|fuzz/corpus/*) continue ;;
        *.cpp|*.h|*.hpp|*.c|*.cmake|CMakeLists.txt|*/CMakeLists.txt|*.sh|*.py) ;;
        *) [ "$(head -c 2 "$f")" = "#!" ] || continue ;;
    esac
    checked=$((checked + 1))
    head -n 3 "$f" | grep -q 'SPDX-License-Identifier: GPL-3\.0-or-later' && continue
    echo "no SPDX-License-Identifier: GPL-3.0-or-later line at the top: $f"
    missing=$((missing + 1))
done
[ "$checked" -gt 0 ] || { echo "no source file found in $PWD"; exit 1; }
[ "$missing" -eq 0 ] || exit 1
echo "$checked source files carry the licence line"
