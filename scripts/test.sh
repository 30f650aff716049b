#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (with the walk's
# default threads, then on one thread); then builds the
# Debian package and checks it as installed software (scripts/package-check.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j 2
# The runs' default lists folders ahead of the walk on every core; the same
# tests must pass with the walk alone on one thread.
QUARRO_THREADS=1 ctest --test-dir build --output-on-failure -j 2
bash scripts/package-check.sh
