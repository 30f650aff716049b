#!/usr/bin/env bash
# Installs every Debian package that building, running, testing, checking
# (clang-tidy, clang-format), fuzzing (clang with its fuzzer and sanitizer
# runtimes), the Windows build of the core (mingw-w64, its tests under wine),
# benchmarking and packaging Quarro 95 (dpkg-shlibdeps, lintian and the
# validators of the desktop entry and the metadata) needs, skipping those
# already installed. fusefat and dosfstools give the commit's test a real FAT
# file system where FUSE is at hand. libpq is what push and growth --from
# speak to PostgreSQL with; the fleet tests start a real PostgreSQL and
# node_exporter, and check the figures and the alerting rules with promtool.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config libicu-dev nlohmann-json3-dev libcli11-dev
  qt6-base-dev qt6-multimedia-dev qt6-charts-dev libqt6opengl6-dev qt6-tools-dev-tools libgl-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang-tidy clang-format python3
  clang libclang-rt-14-dev
  fonts-liberation poppler-utils
  xvfb xauth imagemagick
  ncdu mtree-netbsd hyperfine time
  xdg-utils
  fusefat dosfstools
  dpkg-dev file lintian desktop-file-utils appstream bash-completion
  g++-mingw-w64-x86-64-posix wine wine64
  libpq-dev postgresql prometheus prometheus-node-exporter
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" != 0 ]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
