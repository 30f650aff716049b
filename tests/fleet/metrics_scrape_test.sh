#!/usr/bin/env bash
# The real program's figures after real init and update runs: promtool
# (Debian's prometheus package) checks them, the shipped alerting rules and
# their unit test; `metrics --textfile` writes them where node_exporter
# (started by the ctest fixture on 127.0.0.1) reads them, and a scrape
# serves them without error.
# metrics_scrape_test.sh QUARRO_CLI SOURCE_DIR
set -euo pipefail
cli=$1
src=$2
state=${QUARRO_TEST_NODE_EXPORTER:?run under ctest, whose fixture starts node_exporter}
value() { sed -n "s/^$1=//p" "$state" | tail -n 1; }
address=$(value NODE_EXPORTER)
textfile=$(value TEXTFILE_DIR)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/home"
mkdir -p "$work/drive/a/b" "$work/drive/old"
head -c 4096 /dev/zero >"$work/drive/a/b/w"
head -c 2048 /dev/zero >"$work/drive/old/z"
export LC_ALL=C.UTF-8 TZ=UTC
q() { "$cli" --home "$work/home" --drive "c=$work/drive" --quiet "$@"; }
q init c: >/dev/null
head -c 300000 /dev/zero >"$work/drive/a/b/x"
rm -r "$work/drive/old"
q update c: --report "$work/r.rpt" >/dev/null

q metrics --depth 2 --top 5 >"$work/metrics.prom"
grep -qx 'quarro_run_net_bytes{drive="c:"} 297952' "$work/metrics.prom"
grep -qx 'quarro_run_files{drive="c:",change="added"} 1' "$work/metrics.prom"
grep -qx 'quarro_snapshot_files{drive="c:"} 2' "$work/metrics.prom"
grep -qx 'quarro_snapshot_bytes{drive="c:"} 304096' "$work/metrics.prom"
grep -qx 'quarro_run_baseline_damaged{drive="c:"} 0' "$work/metrics.prom"
grep -qx 'quarro_folder_net_bytes{drive="c:",folder="c:\\\\a\\\\"} 300000' "$work/metrics.prom"
grep -qx 'quarro_folder_net_bytes{drive="c:",folder="c:\\\\old\\\\"} -2048' "$work/metrics.prom"
promtool check metrics <"$work/metrics.prom"
promtool check rules "$src/packaging/quarro-alerts.yml"
promtool test rules "$src/tests/fleet/alerts_test.yml"

# Written whole into the collector's folder, then served.
q metrics --textfile "$textfile"
[ -f "$textfile/quarro.prom" ]
[ -z "$(find "$textfile" -name '.*.part')" ]
exec 3<>"/dev/tcp/${address%:*}/${address#*:}"
printf 'GET /metrics HTTP/1.0\r\nHost: %s\r\n\r\n' "$address" >&3
scrape=$(cat <&3)
exec 3<&-
grep -q '^node_textfile_scrape_error 0' <<<"$scrape"
grep -q '^quarro_run_net_bytes{drive="c:"} 297952' <<<"$scrape"
grep -q '^quarro_snapshot_bytes{drive="c:"} 304096' <<<"$scrape"
echo "metrics: checked by promtool, served by node_exporter at $address"
