#!/usr/bin/env bash
# Runs clang-tidy, with the checks in .clang-tidy, over our own sources, two
# at a time, and fails on any finding.
#
#   scripts/tidy.sh [--changed] [BUILD_DIR]
#
# BUILD_DIR (default build/) must hold a built tree and its compile_commands.json,
# as scripts/build.sh or `cmake --preset dev && cmake --build --preset dev` leave
# it. What moc and rcc write into it is not checked. --changed: only the sources
# that differ from the merge base with main (committed or not, and new ones),
# and the sources that include a changed header.
set -euo pipefail

changed=0
build=
while (($#)); do
  case "$1" in
    --changed) changed=1 ;;
    -h|--help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) build=$(realpath -m "$1") ;;
  esac
  shift
done

cd "$(dirname "$0")/.."
repo=$(pwd -P)
build=${build:-$repo/build}
if [[ ! -f "$build/compile_commands.json" ]]; then
  echo "no $build/compile_commands.json: run scripts/build.sh first" >&2
  exit 2
fi
runner=
for r in run-clang-tidy run-clang-tidy-14 run-clang-tidy-15 run-clang-tidy-16; do
  if command -v "$r" >/dev/null; then runner=$r; break; fi
done
if [[ -z "$runner" ]] || ! command -v clang-tidy >/dev/null; then
  echo "clang-tidy is missing: run scripts/install-deps.sh" >&2
  exit 2
fi

# The sources to check: the compile database's files that lie in the
# repository but not in the build folder.
mapfile -t sources < <(python3 - "$build" "$repo" <<'EOF'
import json, os, sys
build, repo = (os.path.realpath(p) for p in sys.argv[1:3])
with open(os.path.join(build, "compile_commands.json")) as f:
    entries = json.load(f)
seen = set()
for e in entries:
    path = os.path.realpath(os.path.join(e["directory"], e["file"]))
    if path.startswith(repo + os.sep) and not path.startswith(build + os.sep) and path not in seen:
        seen.add(path)
        print(path)
EOF
)

if ((changed)); then
  base=
  for ref in main origin/main; do
    if base=$(git merge-base HEAD "$ref" 2>/dev/null); then break; fi
  done
  if [[ -z "$base" ]]; then
    echo "found no branch main (nor origin/main) to compare with" >&2
    exit 2
  fi
  mapfile -t edited < <({
    git diff --name-only --diff-filter=d "$base" -- '*.cpp' '*.h'
    git ls-files --others --exclude-standard -- '*.cpp' '*.h'
  } | sort -u)
  picked=()
  for src in "${sources[@]}"; do
    rel=${src#"$repo"/}
    for e in "${edited[@]}"; do
      if [[ "$e" == "$rel" ]] || { [[ "$e" == *.h ]] && grep -qF "#include \"$e\"" "$src"; }; then
        picked+=("$src")
        break
      fi
    done
  done
  sources=("${picked[@]}")
  echo "== ${#edited[@]} changed C++ files since ${base:0:12}: checking ${#sources[@]} sources"
else
  echo "== checking ${#sources[@]} sources"
fi
if ((${#sources[@]} == 0)); then exit 0; fi

# Findings in our own headers count too (an ERE: clang-tidy's regex syntax).
ere_escape() { sed 's/[][\.*^$+?(){}|]/\\&/g' <<<"$1"; }
dirs=$(git ls-files -- '*.h' | grep / | cut -d/ -f1 | sort -u | paste -sd'|')
header_filter="^$(ere_escape "$repo")/($dirs)/"

# run-clang-tidy takes Python regexes for the files.
mapfile -t patterns < <(python3 -c 'import re, sys; [print("^" + re.escape(p) + "$") for p in sys.argv[1:]]' "${sources[@]}")

log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
"$runner" -p "$build" -j 2 -quiet -header-filter "$header_filter" "${patterns[@]}" >"$log" 2>&1 || status=$?
# Leave out the commands and clang-tidy's tallies; keep the findings.
sed 's/\x1b\[[0-9;]*m//g' "$log" |
  grep -vE '^(clang-tidy(-[0-9]+)? |[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|[0-9]+ warnings? treated as errors$)' || true

findings=$(sed 's/\x1b\[[0-9;]*m//g' "$log" |
  sed -nE 's/^([^ :]+:[0-9]+:[0-9]+): (warning|error): .* \[([^],]+)[],].*$/\1: \3/p' | sort -u)
if [[ -n "$findings" ]]; then
  echo
  echo "== $(wc -l <<<"$findings") findings:"
  sed "s|^$repo/||" <<<"$findings"
  exit 1
fi
if ((status)); then
  echo "clang-tidy failed (status $status)" >&2
  exit 1
fi
echo "== no findings"
