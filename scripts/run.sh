#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quarro 95.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
bin=build/bin
if [ -x "$bin/quarro" ]; then
  if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "There is no display here to open the window on. Use the terminal front end instead:"
    echo "  $bin/quarro-cli drives"
    echo "  $bin/quarro-cli init c:"
    echo "  $bin/quarro-cli update c: --report changes.rpt"
    echo "Or run the window under a virtual display: xvfb-run $bin/quarro"
    exit 0
  fi
  exec "$bin/quarro"
fi

# Until the window exists: a short demonstration of quarro-cli on a folder of its own.
demo=$(mktemp -d)
mkdir -p "$demo/drive/letters" "$demo/drive/photos/2024" "$demo/home"
echo "Dear Sir" > "$demo/drive/letters/bank.txt"
head -c 150000 /dev/urandom > "$demo/drive/photos/2024/beach.jpg"
cli=("$bin/quarro-cli" --home "$demo/home" --drive "d=$demo/drive")
"${cli[@]}" drives
"${cli[@]}" init d:
echo "P.S. call me" >> "$demo/drive/letters/bank.txt"
head -c 70000 /dev/urandom > "$demo/drive/photos/2024/boat.jpg"
rm "$demo/drive/photos/2024/beach.jpg"
"${cli[@]}" update d: --report "$demo/changes.rpt"
echo "(report written to $demo/changes.rpt)"
