#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one test binary with private config and runtime folders.
tmp=$(mktemp -d "${TMPDIR:-/tmp}/dorvane-test.XXXXXX") || exit 1
mkdir -p "$tmp/config" "$tmp/runtime" "$tmp/home"
chmod 700 "$tmp/runtime"
# One language whatever the machine's locale: French, the program's own, so
# that tests see the same texts everywhere. Tests of the language lookup set
# their own.
XDG_CONFIG_HOME="$tmp/config" XDG_RUNTIME_DIR="$tmp/runtime" HOME="$tmp/home" \
XDG_DATA_HOME="$tmp/home/.local/share" LANGUAGE=fr \
DORVANE_TEST_TMP="$tmp" "$@"
rc=$?
rm -rf "$tmp"
exit $rc
