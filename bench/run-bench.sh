#!/usr/bin/env bash
# Times quarro-cli's scan runs and their peers (find, ncdu, mtree) on a
# synthetic tree of about a million files and on /usr, each as a paired
# ratio to the floor of the job (quarro-floor: list and measure every entry
# on one thread, nothing else) run right before it.
#
#   bench/run-bench.sh [--quick] [--reps N] [--cold N] [--linear-times] [--no-usr]
#                      [--tree DIR] [--build DIR] [WORKDIR]
#
# WORKDIR (default /tmp/quarro-bench) holds the tree, the snapshots and the
# outputs; it must lie outside the repository. A tree made earlier with the
# same shape is reused. The tree's files carry times spread over ten years;
# --linear-times makes the older shape (most files share their folder's
# time). --quick: a 100,000-file tree and 3 rounds. --cold N: N rounds of
# init with the caches dropped before the floor and before init (as root).
# --tree DIR: walk a tree quarro-bench-tree made there instead (it is mutated
# and set back like the script's own).
set -euo pipefail
shopt -s inherit_errexit

repo=$(cd "$(dirname "$0")/.." && pwd)
quick=0
reps=
cold=3
spread=--spread-times
usr=1
given_tree=
build="$repo/build-bench"
work=/tmp/quarro-bench
while (($#)); do
  case "$1" in
    --quick) quick=1 ;;
    --reps) reps=$2; shift ;;
    --cold) cold=$2; shift ;;
    --linear-times) spread= ;;
    --no-usr) usr=0 ;;
    --tree) given_tree=$(realpath -m "$2"); shift ;;
    --build) build=$2; shift ;;
    -h|--help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) work=$1 ;;
  esac
  shift
done

if ((quick)); then
  files=100000 folders=3000 reps=${reps:-3}
else
  files=1000000 folders=30000 reps=${reps:-7}
fi

work=$(realpath -m "$work")
case "$work/" in
  "$repo"/*) echo "the work folder must lie outside the repository: $work" >&2; exit 2 ;;
esac
mkdir -p "$work"
for tool in find ncdu mtree /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/install-deps.sh" >&2; exit 2; }
done

echo "== building quarro-cli, quarro-floor and quarro-bench-tree (Release) in $build"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARRO_TESTS=OFF -DQUARRO_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target quarro-cli quarro-floor quarro-bench-tree >/dev/null
cli="$build/bin/quarro-cli"
floor="$build/bench/quarro-floor"
maker="$build/bench/quarro-bench-tree"

tree="$work/tree-$files${spread:+-spread}"
if [[ -n "$given_tree" ]]; then
  tree=$given_tree
  [[ -f "$tree.params" ]] || { echo "no $tree.params: make the tree with quarro-bench-tree" >&2; exit 2; }
  read -r files folders _ <"$tree.params"
  echo "== using $tree ($(cat "$tree.params"))"
  "$maker" revert "$tree" >/dev/null
elif [[ -f "$tree.params" && "$(cat "$tree.params")" == "$files $folders 95${spread:+ spread-times}" ]]; then
  echo "== reusing $tree"
  "$maker" revert "$tree" >/dev/null
else
  rm -rf "$tree" "$tree.params"
  echo "== making $tree"
  start=$(date +%s.%N)
  "$maker" make "$tree" --files "$files" --folders "$folders" --seed 95 $spread
  echo "   tree made in $(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN{printf "%.1f", b-a}') s"
fi

home="$work/home"
out="$work/out"
rm -rf "$home" "$out"
mkdir -p "$home" "$out"
results="$work/results.tsv"
: >"$results"
trap 'status=$?; ((status == 0)) || echo "!! stopped with status $status; the tools'"'"' messages are in $out/stderr.log" >&2' EXIT

# The commands, by tag. $T is the tree, $L its drive letter.
declare -A cmd=(
  [floor]='"$floor" "$T" >"$out/floor.txt"'
  [floor-2]='"$floor" --threads 2 "$T" >"$out/floor-2.txt"'
  [find]='find "$T" -xdev -printf "%s %T@ %p\n" >"$out/find.txt"'
  [ncdu]='ncdu -x -0 -o "$out/ncdu.json" "$T"'
  [mtree-c]='mtree -c -K size,time -p "$T" >"$out/mtree-list"'
  [mtree-f]='mtree -f "$out/mtree-list" -p "$T" >"$out/mtree-compare.txt" || (( $? == 2 ))'
  [init]='"$cli" --home "$home" --drive "$L=$T" --quiet --threads 1 init "$L:" >/dev/null'
  [init-t2]='"$cli" --home "$home" --drive "$L=$T" --quiet --threads 2 init "$L:" >/dev/null'
  [update]='"$cli" --home "$home" --drive "$L=$T" --quiet --threads 1 update "$L:" --report "$out/report.txt" >"$out/update.txt"'
  [update-t2]='"$cli" --home "$home" --drive "$L=$T" --quiet --threads 2 update "$L:" --report "$out/report-t2.txt" >"$out/update-t2.txt"'
  [update-1%]='"$cli" --home "$home" --drive "$L=$T" --quiet --threads 1 update "$L:" --report "$out/report-1.txt" >"$out/update-1.txt"'
  [update-1%-t2]='"$cli" --home "$home" --drive "$L=$T" --quiet --threads 2 update "$L:" --report "$out/report-1-t2.txt" >"$out/update-1-t2.txt"'
  [update-1%-nohist]='"$cli" --home "$home" --drive "$L=$T" --quiet --threads 1 update "$L:" --no-history --report "$out/report-1n.txt" >"$out/update-1n.txt"'
)
declare -A label=(
  [floor]="quarro-floor (1 thread)"
  [floor-2]="quarro-floor --threads 2"
  [find]="find -printf"
  [ncdu]="ncdu -x -0 -o"
  [mtree-c]="mtree -c -K size,time"
  [mtree-f]="mtree -f LIST"
  [init]="quarro-cli init, 1 thread"
  [init-t2]="quarro-cli init, 2 threads"
  [update]="quarro-cli update (none), 1 thread"
  [update-t2]="quarro-cli update (none), 2 threads"
  [update-1%]="quarro-cli update (1%), 1 thread"
  [update-1%-t2]="quarro-cli update (1%), 2 threads"
  [update-1%-nohist]="quarro-cli update (1%), --no-history"
)

# Wall, user and system seconds of one command. The CPU seconds matter on a
# shared machine: others' load stretches the wall time, hardly the CPU time.
timed() {
  local TIMEFORMAT='%3R %3U %3S'
  { time eval "${cmd[$1]}" 2>>"$out/stderr.log"; } 2>&1
}

# Peak memory (max RSS, KB) of one command; the warm-up runs report it.
peak() {
  /usr/bin/time -f %M -o "$out/rss" bash -c "$(declare -p cli floor home out T L); ${cmd[$1]}"
  cat "$out/rss"
}

# A fresh snapshot, the mutation, then (timed by the caller) the update.
prepare_mutated() {
  "$maker" revert "$T" >/dev/null
  eval "${cmd[init]}"
  "$maker" mutate "$T" >/dev/null
}

# The update runs must show what the tree holds: no changes, or exactly the
# mutation's. A benchmark of a wrong result is worthless.
check_outputs() {
  local lines
  lines=$(wc -l <"$out/update.txt")
  if ((lines != 6)); then
    echo "!! the update without changes printed $lines lines (expected 6): see $out/update.txt" >&2
    # /usr may change under us (a package installed meanwhile); our own tree may not.
    [[ -n "$mutated" ]] && exit 1
  fi
  if [[ -n "$mutated" ]]; then
    local added deleted resized
    added=$(grep -c '^     Added ' "$out/update-1.txt" || true)
    deleted=$(grep -c '^     Deleted ' "$out/update-1.txt" || true)
    resized=$(grep -cE ' (Grew|Shrunk) from ' "$out/update-1.txt" || true)
    if [[ "$added $deleted $resized" != "$expected" ]]; then
      echo "!! the update after the mutation saw $added added, $deleted deleted, $resized resized;" \
        "expected $expected" >&2
      exit 1
    fi
    # The changes kept as data tell the same.
    local last="$home/history/$L/last.jsonl"
    added=$(grep -c '^{"kind":"added"' "$last" || true)
    deleted=$(grep -c '^{"kind":"deleted"' "$last" || true)
    resized=$(grep -cE '^\{"kind":"(grew|shrunk)"' "$last" || true)
    if [[ "$added $deleted $resized" != "$expected" ]]; then
      echo "!! the changes file of the update after the mutation holds $added added, $deleted deleted," \
        "$resized resized; expected $expected" >&2
      exit 1
    fi
  fi
}

# Two threads must write what one thread writes: the same snapshot after
# init and after the update with the mutation, the same report and lines
# (less the header, which names the old snapshot's time).
check_threads() {
  local snap="$home/Ddf${L}XDir.ddf" tag
  eval "${cmd[init]}"
  cp "$snap" "$out/snap-1"
  eval "${cmd[init-t2]}"
  if ! cmp -s "$snap" "$out/snap-1"; then
    echo "!! init on 2 threads wrote another snapshot than on 1: $snap, $out/snap-1" >&2
    exit 1
  fi
  local one=update two=update-t2 report=report update=update
  [[ -n "$mutated" ]] && one=update-1% two=update-1%-t2 report=report-1 update=update-1
  for tag in "$one" "$two"; do
    [[ -n "$mutated" ]] && prepare_mutated
    eval "${cmd[$tag]}"
    [[ -n "$mutated" ]] && "$maker" revert "$T" >/dev/null
    cp "$snap" "$out/snap-$tag"
  done
  if ! cmp -s "$out/snap-$one" "$out/snap-$two" ||
    ! cmp -s <(tail -n +2 "$out/$report.txt") <(tail -n +2 "$out/$report-t2.txt") ||
    ! cmp -s <(tail -n +2 "$out/$update.txt") <(tail -n +2 "$out/$update-t2.txt"); then
    echo "!! $two wrote another snapshot, report or lines than $one: see $out" >&2
    exit 1
  fi
  echo "   2 threads wrote what 1 thread wrote: the snapshots of init and $one, its report and lines"
}

# Drops the page, dentry and inode caches (root only).
drop_caches() {
  sync
  echo 3 >/proc/sys/vm/drop_caches
}

# Runs every tool on tree $T (drive $L): one warm-up round that also
# measures peak memory, then $reps timed rounds, the tools interleaved so a
# change in the machine's load hits them all alike, each right after a
# 1-thread floor run it is measured against; then $cold rounds of init with
# cold caches, each after a cold floor run.
bench_tree() {
  local name=$1 tags=(floor-2 find ncdu mtree-c mtree-f init init-t2 update update-t2)
  T=$2 L=$3 mutated=$4
  [[ -n "$mutated" ]] && tags+=(update-1%-nohist update-1% update-1%-t2)
  echo "== $name: warm-up (load: $(cut -d' ' -f1-3 /proc/loadavg))"
  local tag r figure
  for tag in "${tags[@]}"; do
    [[ "$tag" == update-1%* ]] && prepare_mutated
    figure=$(peak "$tag")  # a failing command stops the script here
    printf '%s\t%s\trss\t%s\n' "$name" "$tag" "$figure" >>"$results"
    [[ "$tag" == update-1%* ]] && "$maker" revert "$T" >/dev/null
  done
  check_outputs
  check_threads
  for ((r = 1; r <= reps; r++)); do
    echo "   round $r/$reps (load: $(cut -d' ' -f1-3 /proc/loadavg))"
    printf '%s\t-\tload\t%s\n' "$name" "$(cut -d' ' -f1 /proc/loadavg)" >>"$results"
    for tag in "${tags[@]}"; do
      [[ "$tag" == update-1%* ]] && prepare_mutated
      figure=$(timed floor)
      printf '%s\t%s\tfloor\t%s\n' "$name" "$tag" "$figure" >>"$results"
      figure=$(timed "$tag")
      printf '%s\t%s\ttime\t%s\n' "$name" "$tag" "$figure" >>"$results"
      [[ "$tag" == update-1%* ]] && "$maker" revert "$T" >/dev/null
    done
  done
  check_outputs
  if ((cold > 0)) && [[ $(id -u) != 0 ]]; then
    echo "   cold rounds skipped: dropping the caches needs root"
  fi
  if ((cold > 0)) && [[ $(id -u) == 0 ]]; then
    for ((r = 1; r <= cold; r++)); do
      echo "   cold round $r/$cold (load: $(cut -d' ' -f1-3 /proc/loadavg))"
      drop_caches
      figure=$(timed floor)
      printf '%s\tinit-cold\tfloor\t%s\n' "$name" "$figure" >>"$results"
      printf '%s\tinit-cold-t2\tfloor\t%s\n' "$name" "$figure" >>"$results"
      drop_caches
      figure=$(timed init)
      printf '%s\tinit-cold\ttime\t%s\n' "$name" "$figure" >>"$results"
      drop_caches
      figure=$(timed floor-2)
      printf '%s\tinit-cold-t2\tfloor2\t%s\n' "$name" "$figure" >>"$results"
      drop_caches
      figure=$(timed init-t2)
      printf '%s\tinit-cold-t2\ttime\t%s\n' "$name" "$figure" >>"$results"
    done
  fi
}

mutation=$("$maker" mutate "$tree" && "$maker" revert "$tree" >/dev/null)
expected=$(sed -E 's/.*: ([0-9]+) deleted, ([0-9]+) resized, ([0-9]+) added/\3 \1 \2/' <<<"$mutation")
echo "== mutation per round: $mutation"

start_all=$(date +%s)
bench_tree "synthetic ($files files, $folders folders)" "$tree" t 1
if ((usr)); then
  entries=$(find /usr -xdev | wc -l)
  bench_tree "/usr ($entries entries)" /usr u ""
fi
elapsed=$(($(date +%s) - start_all))

echo
echo "Quarro scan benchmark, $(date '+%Y-%m-%d %H:%M'), $(nproc) cores, $reps rounds (cold: $cold), medians; $elapsed s"
echo "x floor: the median of each round's ratio to the 1-thread floor run just before the command"
awk -F'\t' '
  function sorted(list, a,   n, i, j, t) {
    n = split(list, a, " ")
    for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] + 0 > t + 0; j--) a[j + 1] = a[j]; a[j + 1] = t }
    return n
  }
  function median(list,   a, n) { n = sorted(list, a); return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
  function lo(list,   a) { sorted(list, a); return a[1] }
  function hi(list,   a, n) { n = sorted(list, a); return a[n] }
  BEGIN {
    n_order = split("floor-2 find ncdu mtree-c mtree-f init init-t2 init-cold init-cold-t2 update update-t2 update-1% update-1%-t2 update-1%-nohist", order, " ")
    label["floor-2"] = "quarro-floor --threads 2"
    label["find"] = "find -printf"; label["ncdu"] = "ncdu -x -0 -o"
    label["mtree-c"] = "mtree -c -K size,time"; label["mtree-f"] = "mtree -f LIST"
    label["init"] = "quarro-cli init, 1 thread"; label["init-t2"] = "  2 threads"
    label["init-cold"] = "quarro-cli init, cold, 1 thread"; label["init-cold-t2"] = "  2 threads"
    label["update-1%-nohist"] = "  1 thread, --no-history"
    label["update"] = "quarro-cli update (none), 1 thread"; label["update-t2"] = "  2 threads"
    label["update-1%"] = "quarro-cli update (1%), 1 thread"; label["update-1%-t2"] = "  2 threads"
  }
  !($1 in seen) { seen[$1] = 1; trees[++ntrees] = $1 }
  $3 == "floor" { split($4, f, " "); fw[$1, $2] = f[1]; fc[$1, $2] = f[2] + f[3]
                  if ($2 != "init-cold") { floorw[$1] = floorw[$1] " " f[1]; floorc[$1] = floorc[$1] " " f[2] + f[3] }
                  else { coldw[$1] = coldw[$1] " " f[1]; coldc[$1] = coldc[$1] " " f[2] + f[3] } }
  $3 == "floor2" { split($4, f, " "); f2w[$1] = f[1]; f2c[$1] = f[2] + f[3]; cold2w[$1] = cold2w[$1] " " f[1] }
  $3 == "time" && $2 == "init-cold-t2" { split($4, f, " "); r2w[$1] = r2w[$1] " " (f2w[$1] > 0 ? f[1] / f2w[$1] : 0) }
  $3 == "time" { split($4, f, " "); w = f[1]; c = f[2] + f[3]
                 wall[$1, $2] = wall[$1, $2] " " w; cpu[$1, $2] = cpu[$1, $2] " " c
                 rw[$1, $2] = rw[$1, $2] " " (fw[$1, $2] > 0 ? w / fw[$1, $2] : 0)
                 rc[$1, $2] = rc[$1, $2] " " (fc[$1, $2] > 0 ? c / fc[$1, $2] : 0)
                 # The cost of the history: the update (1%) of each round against the
                 # update (1%) without it, run just before in the same round.
                 if ($2 == "update-1%-nohist") { nw[$1] = w; nc[$1] = c }
                 if ($2 == "update-1%" && nw[$1] > 0) { hw[$1] = hw[$1] " " w / nw[$1]; hc[$1] = hc[$1] " " c / nc[$1] } }
  $3 == "rss" { rss[$1, $2] = $4 }
  $3 == "load" { load[$1] = load[$1] " " $4 }
  END {
    for (k = 1; k <= ntrees; k++) {
      tr = trees[k]
      printf "\n%s; 1-min load at each round: %s\n", tr, substr(load[tr], 2)
      printf "  floor (1 thread), warm: %.3f s wall, %.3f s CPU", median(floorw[tr]), median(floorc[tr])
      if (coldw[tr] != "") printf "; cold: %.3f s wall, %.3f s CPU", median(coldw[tr]), median(coldc[tr])
      printf "\n"
      printf "  %-34s %8s %8s %15s  %8s %8s  %8s\n", "command", "wall s", "x floor", "(min-max)", "CPU s", "x floor", "peak MB"
      for (i = 1; i <= n_order; i++) {
        tag = order[i]
        if (!((tr, tag) in wall)) continue
        printf "  %-34s %8.3f %7.2fx %15s  %8.3f %7.2fx  %8s\n", label[tag], median(wall[tr, tag]), median(rw[tr, tag]),
               sprintf("(%.2f-%.2f)", lo(rw[tr, tag]), hi(rw[tr, tag])), median(cpu[tr, tag]), median(rc[tr, tag]),
               ((tr, tag) in rss) ? sprintf("%.1f", rss[tr, tag] / 1024) : "-"
      }
      if (r2w[tr] != "") printf "  init on 2 threads, cold: %.2fx the 2-thread floor, cold (%.3f s; median of paired rounds)\n",
                                median(r2w[tr]), median(cold2w[tr])
      if (hw[tr] != "") printf "  keeping the changes as data and history: %+.1f%% wall, %+.1f%% CPU (median of paired rounds)\n",
                               (median(hw[tr]) - 1) * 100, (median(hc[tr]) - 1) * 100
    }
  }' "$results" | tee "$work/summary.txt"
echo
echo "raw figures: $results; summary: $work/summary.txt"
