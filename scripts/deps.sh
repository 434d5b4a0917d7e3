#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages a command needs, when they are missing.
# Usage: scripts/deps.sh run|test|bench|fresh-root|deb|ci
#   run         scripts/run.sh: build Dorvane, run it on a virtual display
#   test        scripts/test.sh: build everything, run the whole suite
#   bench       the benchmarks and bench/footprint.sh (README, Measuring)
#   fresh-root  the host tools of the fresh-machine CI stage (scripts/ci/fresh-root.sh)
#   deb         building the Debian packages and their fresh-root stage (tests/install/fresh_root_debs.sh)
#   ci          the host tools of .ci/run beyond test (compiler cache, Ninja for the
#               sanitizer build, fresh roots, the fuzzers' clang)
set -eu
build_pkgs="cmake g++ make pkg-config file dpkg-dev qt6-base-dev libqt6opengl6-dev qt6-tools-dev qt6-tools-dev-tools qt6-qpa-plugins libgl-dev libblkid-dev libasound2-dev libpulse-dev libxcb1-dev fonts-dejavu-core"
run_pkgs="xvfb imagemagick x11-utils"
test_pkgs="xvfb abigail-tools xauth x11-utils fluxbox xfwm4 openbox mutter kwin-x11 kwin-style-breeze marco mate-settings-daemon-common metacity icewm wmctrl weston qt6-wayland xdotool dbus-daemon at-spi2-core python3-pyatspi fuse3 libfuse3-dev e2fsprogs pulseaudio pulseaudio-utils libasound2-plugins alsa-utils desktop-file-utils libglib2.0-bin appstream util-linux dbus qt6-translations-l10n build-essential debhelper lintian man-db gtk-update-icon-cache"
bench_pkgs="libbenchmark-dev xvfb x11-utils imagemagick util-linux"
fresh_root_pkgs="mmdebstrap git ca-certificates util-linux"
deb_pkgs="build-essential debhelper lintian mmdebstrap man-db util-linux"
ci_pkgs="ccache ninja-build mmdebstrap git ca-certificates util-linux clang"
case "${1:-test}" in
  run) want="$build_pkgs $run_pkgs" ;;
  test) want="$build_pkgs $test_pkgs" ;;
  bench) want="$build_pkgs $bench_pkgs" ;;
  fresh-root) want="$fresh_root_pkgs" ;;
  deb) want="$build_pkgs $deb_pkgs" ;;
  ci) want="$ci_pkgs" ;;
  *) echo "usage: scripts/deps.sh run|test|bench|fresh-root|deb|ci" >&2; exit 2 ;;
esac
# The PipeWire sound test's servers, beside PulseAudio where the release
# allows it (never removing a package for them; the test skips without them).
# pipewire-alsa conflicts with pulseaudio: its plugins are unpacked where
# tests/audio looks for them, not installed.
test_sound_pkgs="pipewire wireplumber pipewire-pulse"
sound_test_extras() {
  [ "${1:-test}" = test ] || return 0
  more=""
  for p in $test_sound_pkgs; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || more="$more $p"
  done
  if [ -n "$more" ] && { [ "$(id -u)" -eq 0 ] || command -v sudo >/dev/null 2>&1; }; then
    s=""; [ "$(id -u)" -eq 0 ] || s="sudo"
    $s env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends \
      --no-remove $more ||
      echo "deps.sh:$more not installed; the PipeWire sound test will be skipped" >&2
  fi
  unpack_pipewire_alsa
}
unpack_pipewire_alsa() {
  dpkg-query -W -f='${Status}' pipewire-alsa 2>/dev/null | grep -q "install ok installed" && return 0
  dest="${DORVANE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/dorvane}/pipewire-alsa"
  [ -f "$dest/usr/share/alsa/alsa.conf.d/99-pipewire-default.conf" ] && return 0
  # The same version as the installed PipeWire (Debian 13 names its library ...t64).
  version=$(dpkg-query -W -f='${Version}' libpipewire-0.3-0 2>/dev/null ||
            dpkg-query -W -f='${Version}' libpipewire-0.3-0t64 2>/dev/null) || return 0
  tmp=$(mktemp -d) || return 0
  if (cd "$tmp" && apt-get download -qq "pipewire-alsa=$version" >/dev/null 2>&1); then
    mkdir -p "$dest" && dpkg-deb -x "$tmp"/pipewire-alsa_*.deb "$dest"
  else
    echo "deps.sh: pipewire-alsa $version could not be fetched; its sound-test routes will be skipped" >&2
  fi
  rm -rf "$tmp"
}
missing=""
for p in $want; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && { sound_test_extras "${1:-test}"; exit 0; }
echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then
  sudo=""
elif command -v sudo >/dev/null 2>&1; then
  sudo="sudo"
else
  echo "deps.sh: these packages are missing and there is no sudo; as root run:" >&2
  echo "  apt-get install --no-install-recommends$missing" >&2
  exit 1
fi
# Waits for another apt or dpkg run instead of failing on its lock.
lock="-o DPkg::Lock::Timeout=600"
$sudo apt-get $lock update -qq
$sudo env DEBIAN_FRONTEND=noninteractive apt-get $lock install -y -qq --no-install-recommends $missing
sound_test_extras "${1:-test}"
