#!/bin/sh
# Installs the Debian packages Dorvane needs, when they are missing.
# Usage: scripts/deps.sh run|test
set -eu
build_pkgs="cmake g++ make pkg-config file dpkg-dev qt6-base-dev libqt6opengl6-dev qt6-tools-dev qt6-tools-dev-tools qt6-qpa-plugins libgl-dev libmount-dev libblkid-dev libasound2-dev libxcb1-dev fonts-dejavu-core"
run_pkgs="xvfb xauth imagemagick x11-utils"
test_pkgs="xvfb xauth x11-utils fluxbox fuse3 libfuse3-dev e2fsprogs pulseaudio pulseaudio-utils libasound2-plugins alsa-utils desktop-file-utils appstream util-linux dbus"
bench_pkgs="libbenchmark-dev xvfb imagemagick util-linux"
case "${1:-test}" in
  run) want="$build_pkgs $run_pkgs" ;;
  *) want="$build_pkgs $test_pkgs" ;;
esac
missing=""
for p in $want; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
