#!/usr/bin/env bash
# What exclusions cost a scan when none of them matches: `quarro-cli update`
# of the synthetic tree with ten patterns of the kind people keep (caches,
# build folders, package trees; names alone, anchored ones and ones of more
# names) that match nothing in it, against the same update with none. The
# two alternate, each right after a one-thread floor run (quarro-floor); the
# table gives the medians of the ratios to that floor and of the paired
# ratio with / without, wall and CPU.
#
#   bench/exclusions-bench.sh [--reps N] [--files N] [--folders F] [--threads N]
#                             [--build DIR] [WORKDIR]
#
# WORKDIR (default /tmp/quarro-bench-exclusions) holds the tree, two data
# folders and the outputs; it must lie outside the repository. A tree made
# earlier with the same shape is reused. The script checks that the patterns
# match nothing: both updates must print only the header and the totals, and
# commit the same snapshot.
set -euo pipefail
shopt -s inherit_errexit

repo=$(cd "$(dirname "$0")/.." && pwd)
reps=9
files=1000000
folders=30000
threads=1
build="$repo/build-bench"
work=/tmp/quarro-bench-exclusions
while (($#)); do
  case "$1" in
    --reps) reps=$2; shift ;;
    --files) files=$2; shift ;;
    --folders) folders=$2; shift ;;
    --threads) threads=$2; shift ;;
    --build) build=$2; shift ;;
    -h|--help) sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) work=$1 ;;
  esac
  shift
done

work=$(realpath -m "$work")
case "$work/" in
  "$repo"/*) echo "the work folder must lie outside the repository: $work" >&2; exit 2 ;;
esac
mkdir -p "$work"

if [[ ! -x "$build/bin/quarro-cli" || "$build" == "$repo/build-bench" ]]; then
  echo "== building quarro-cli, quarro-floor and quarro-bench-tree (Release) in $build"
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARRO_TESTS=OFF -DQUARRO_BENCH=ON >/dev/null
  cmake --build "$build" -j2 --target quarro-cli quarro-floor quarro-bench-tree >/dev/null
fi
cli="$build/bin/quarro-cli"
floor="$build/bench/quarro-floor"
maker="$build/bench/quarro-bench-tree"
for tool in "$cli" "$floor" "$maker"; do
  [[ -x "$tool" ]] || { echo "missing $tool: build it with -DQUARRO_BENCH=ON" >&2; exit 2; }
done

tree="$work/tree-$files-spread"
if [[ -f "$tree.params" && "$(cat "$tree.params")" == "$files $folders 95 spread-times" ]]; then
  echo "== reusing $tree"
  "$maker" revert "$tree" >/dev/null
else
  rm -rf "$tree" "$tree.params"
  echo "== making $tree"
  "$maker" make "$tree" --files "$files" --folders "$folders" --seed 95 --spread-times
fi

out="$work/out"
none="$work/home-none"
ten="$work/home-ten"
rm -rf "$out" "$none" "$ten"
mkdir -p "$out" "$none" "$ten"
chmod 700 "$none" "$ten"
# Ten patterns a user might keep for a whole disk; the tree holds none of
# what they name.
cat >"$ten/exclude-t.txt" <<'END'
# caches and build trees
node_modules/
.cache/
__pycache__/
*.pyc
*.swp
.git/
/tmp/
/var/cache/
home/*/.cache/
**/target/debug/
END
chmod 600 "$ten/exclude-t.txt"

floor_run() { # the floor of the job: list and measure every entry, nothing else
  "$floor" "$tree" >"$out/floor.txt"
}
run() { # HOME REPORT: the update, its preview lines to $out/REPORT.txt
  "$cli" --home "$1" --drive "t=$tree" --quiet --threads "$threads" update t: --report "$out/$2.rpt" >"$out/$2.txt"
}
timed() { # the wall, user and system seconds of the command
  local TIMEFORMAT='%3R %3U %3S'
  { time "$@" 2>>"$out/stderr.log"; } 2>&1
}

echo "== initializing both data folders, and a warm-up update each"
for home in "$none" "$ten"; do
  "$cli" --home "$home" --drive "t=$tree" --quiet --threads "$threads" init t: >/dev/null
done
run "$none" none
run "$ten" ten
for tag in none ten; do
  lines=$(wc -l <"$out/$tag.txt")
  ((lines == 6)) || { echo "!! the update ($tag) printed $lines lines, expected 6: see $out/$tag.txt" >&2; exit 1; }
done
if ! cmp -s "$none/DdftXDir.ddf" "$ten/DdftXDir.ddf"; then
  echo "!! the patterns left something out of the tree: the two snapshots differ" >&2
  exit 1
fi

results="$work/results.tsv"
: >"$results"
for ((round = 1; round <= reps; round++)); do
  # Which goes first alternates, so that neither always follows the other.
  order=(none ten)
  ((round % 2 == 0)) && order=(ten none)
  load=$(cut -d' ' -f1 /proc/loadavg)
  for tag in "${order[@]}"; do
    home=$none
    [[ $tag == ten ]] && home=$ten
    read -r fw fu fs < <(timed floor_run)
    read -r w u s < <(timed run "$home" "$tag")
    printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$round" "$tag" "$load" "$fw" "$(awk -v u="$fu" -v s="$fs" 'BEGIN{print u+s}')" \
      "$w $(awk -v u="$u" -v s="$s" 'BEGIN{print u+s}')" >>"$results"
  done
  echo "   round $round of $reps (1-min load $load)"
done

# Per round: each update's ratio to the floor before it, and ten / none.
awk -F'\t' -v files="$files" -v threads="$threads" '
  function median(a, n,   i, j, t) {
    for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j-1] > a[j]; j--) { t = a[j]; a[j] = a[j-1]; a[j-1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  {
    split($6, cmd, " ")
    wall[$1, $2] = cmd[1]; cpu[$1, $2] = cmd[2]
    rw[$1, $2] = cmd[1] / $4; rc[$1, $2] = cmd[2] / $5
    if ($1 > rounds) rounds = $1
    loads = loads " " $3
  }
  END {
    for (r = 1; r <= rounds; r++) {
      nw[r] = rw[r, "none"]; nc[r] = rc[r, "none"]; tw[r] = rw[r, "ten"]; tc[r] = rc[r, "ten"]
      pw[r] = wall[r, "ten"] / wall[r, "none"]; pc[r] = cpu[r, "ten"] / cpu[r, "none"]
      sw[r] = wall[r, "none"]; sc[r] = wall[r, "ten"]
    }
    printf "update of %d files on %d thread(s), %d rounds; 1-min load:%s\n", files, threads, rounds, loads
    printf "  no exclusions:            %.3f s wall, %.2fx floor wall, %.2fx floor CPU (medians)\n", median(sw, rounds), median(nw, rounds), median(nc, rounds)
    printf "  ten that match nothing:   %.3f s wall, %.2fx floor wall, %.2fx floor CPU (medians)\n", median(sc, rounds), median(tw, rounds), median(tc, rounds)
    m = median(pw, rounds); c = median(pc, rounds)
    printf "  with / without, paired:   %+.1f%% wall, %+.1f%% CPU (medians of the rounds'\'' ratios)\n", (m - 1) * 100, (c - 1) * 100
  }' "$results" | tee "$work/summary.txt"
