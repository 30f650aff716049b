#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; then builds the
# Debian package and checks it as installed software (scripts/package-check.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j 2
bash scripts/package-check.sh
