#!/usr/bin/env bash
# Builds the snapshot fuzzer with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz/ and runs it for SECONDS (default
# 60), starting from the committed corpus (tests/fuzz/corpus). Inputs it finds
# new go to build-fuzz/corpus; an input that fails is kept in
# build-fuzz/findings/ and the script fails. To keep a finding as a seed, copy
# it into tests/fuzz/corpus once the fault is fixed.
#
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=undefined"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUARRO_TESTS=OFF -DQUARRO_FUZZ=ON -DQUARRO_WERROR=ON \
  "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link $sanitizers -fno-omit-frame-pointer" \
  "-DCMAKE_EXE_LINKER_FLAGS=$sanitizers" >/dev/null
cmake --build build-fuzz -j2 --target snapshot_fuzz
mkdir -p build-fuzz/corpus build-fuzz/findings
# The target's drive and program folder live in a temporary folder; in memory,
# the commit's flush to the disk costs nothing.
if [[ -d /dev/shm && -w /dev/shm ]]; then export TMPDIR=/dev/shm; fi
build-fuzz/tests/snapshot_fuzz -max_total_time="$seconds" -max_len=4096 -timeout=10 \
  -artifact_prefix=build-fuzz/findings/ -print_final_stats=1 build-fuzz/corpus tests/fuzz/corpus
