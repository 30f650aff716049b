#!/usr/bin/env bash
# Builds the Debian package quarro95_<version>_amd64.deb in build-package/
# (the "package" preset: Release, no tests, installed in /usr) and prints its
# path on the last line.
set -euo pipefail
cd "$(dirname "$0")/.."
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake --preset package "${launcher[@]}" >/dev/null
cmake --build --preset package -j2
# A package left from an earlier version is not the one just made.
rm -f build-package/quarro95_*.deb
(cd build-package && cpack -G DEB >/dev/null)
deb=$(ls build-package/quarro95_*.deb)
echo "$PWD/$deb"
