#!/bin/sh
# Runs one test binary with private config and runtime folders.
tmp=$(mktemp -d "${TMPDIR:-/tmp}/dorvane-test.XXXXXX") || exit 1
mkdir -p "$tmp/config" "$tmp/runtime" "$tmp/home"
chmod 700 "$tmp/runtime"
XDG_CONFIG_HOME="$tmp/config" XDG_RUNTIME_DIR="$tmp/runtime" HOME="$tmp/home" \
DORVANE_TEST_TMP="$tmp" "$@"
rc=$?
rm -rf "$tmp"
exit $rc
