#!/usr/bin/env bash
# Fails when a header of the core includes one from a layer above it, or a
# core file includes Qt. The core's files may include only the folders listed
# for them; the platform's interfaces include nothing of the project's but
# each other.
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
check() {  # check FILES... -- ALLOWED_PREFIXES...
  local files=() allowed=()
  while [ "$1" != "--" ]; do files+=("$1"); shift; done
  shift
  allowed=("$@")
  for f in "${files[@]}"; do
    [ -f "$f" ] || continue
    while IFS= read -r line; do
      inc=${line#*\"}; inc=${inc%%\"*}
      ok=0
      for a in "${allowed[@]}"; do [[ "$inc" == "$a"* ]] && ok=1; done
      if [ "$ok" = 0 ]; then echo "$f includes \"$inc\", which lies above it"; status=1; fi
    done < <(grep -E '^#include "' "$f" || true)
    if grep -qE '^#include <Q' "$f"; then echo "$f includes Qt, which the core never does"; status=1; fi
  done
}

check platform/api/*.h -- platform/api/
check engine/*.h engine/*.cpp -- engine/ platform/api/
check settings/*.h settings/*.cpp -- settings/ engine/ platform/api/
# The changes files and the history are written with the date patterns and
# the private folders of the platform's Qt-free part.
check changes/*.h -- changes/ engine/ platform/api/
check changes/*.cpp -- changes/ engine/ platform/api/ platform/date_time_pattern.h platform/program_folders.h
check runs/*.h -- runs/ changes/ engine/ platform/api/
# A drive's exclusions are a line file of the data folder, read and written
# as the drive map is, by the platform's Qt-free routine for such files.
check runs/*.cpp -- runs/ changes/ engine/ platform/api/ platform/own_lines.h
core_tree=(tree/folder_entries.* tree/folder_path.* tree/tree_launch.* tree/tree_load.* tree/tree_nodes.* tree/tree_window.h
  tree/tree_geometry.h tree/treemap.* tree/map_layout.* tree/map_colours.* tree/map_svg.* tree/map_link.* tree/map_disk.*)
# The map's growth colours read the changes files.
check "${core_tree[@]}" -- tree/ runs/ changes/ engine/ platform/api/
core_report=(report/print_rep.* report/print_commands.* report/margin_text.* report/printer.h)
check "${core_report[@]}" -- report/ settings/ engine/ platform/api/
# The figures for Prometheus and the server's sums are core too: the changes
# and the history below them, and libpq's header, never Qt.
check fleet/*.h fleet/*.cpp -- fleet/ changes/ engine/ platform/api/

if [ "$status" = 0 ]; then echo "layers: no include runs upwards"; fi
exit "$status"
