#!/usr/bin/env bash
# The core without Qt, cross-compiled for Windows with mingw-w64 (preset
# windows-core, in build-windows/), and its tests run under wine. Wine gets a
# prefix of its own inside the build folder, so nothing depends on ~/.wine.
# Where wine cannot start at all, the step says so and is skipped; a build or
# a test that fails fails it.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-windows
export WINEPREFIX="$PWD/$build/wine" WINEDEBUG=-all
mkdir -p "$WINEPREFIX"

skip() {
  echo "Windows tests skipped: wine cannot start here ($1)"
  exit 0
}
command -v wine >/dev/null || skip "wine is not installed"

# One wine server, and the services it starts, for the whole step. They are
# started here with no pipe of ours open: a service started by a test would
# hold that test's output open until the server ends, and the test would seem
# to hang.
wineserver -p >/dev/null 2>&1 </dev/null || skip "wineserver does not start"
trap 'wineserver -k 2>/dev/null || true' EXIT
# The first start makes the prefix, which takes a while.
status=0
timeout 60 wine cmd /c exit >"$build/wine-start.log" 2>&1 </dev/null || status=$?
if ((status == 124)); then
  skip "no answer within 60 s"
elif ((status != 0)); then
  skip "exit status $status: $(tail -n 1 "$build/wine-start.log")"
fi

cmake --preset windows-core >/dev/null
cmake --build --preset windows-core -j2
# Under wine a test process now and then ends before it has started (no
# output at all, in a few hundredths of a second); such a test runs once
# more. The same tests run natively, and under the sanitizers, without it.
ctest --preset windows-core --repeat until-pass:2
