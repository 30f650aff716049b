#!/usr/bin/env bash
# Proves the Debian package works as installed software: builds it
# (scripts/package.sh), unpacks it into a temporary root, validates its
# desktop entry and metadata, runs lintian (errors fail), then, as an
# unprivileged user with a fresh HOME and no QUARRO_HOME, runs the unpacked
# quarro-cli (--version, init and update of a small folder) and the unpacked
# quarro (offscreen), and checks that their data landed in that user's
# ~/.local/share/quarro95, private to them.
#
# As root the user is quarro-ci (made here if absent); otherwise the checks
# run as the current user.
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
  echo "package-check: FAILED: $*" >&2
  exit 1
}

deb=$(bash scripts/package.sh | tail -n 1)
[[ -f $deb ]] || fail "scripts/package.sh made no package"
version=$(dpkg-deb -f "$deb" Version)
echo "== $deb (version $version)"

work=$(mktemp -d)
quarro_pid=""
cleanup() {
  if [[ -n $quarro_pid ]]; then kill "$quarro_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"
root=$work/root
mkdir "$root"
dpkg-deb -x "$deb" "$root"

echo "== desktop entry, metadata, lintian"
desktop-file-validate "$root"/usr/share/applications/*.desktop
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml
# lintian says it would rather not run as root; that is all it says about it.
lintian --fail-on error --display-level '>=warning' "$deb" 2> >(grep -v 'running with root privileges' >&2)

# The user the program runs as, and a command that runs as them with a
# fresh HOME and nothing else from this environment.
if [[ $(id -u) == 0 ]]; then
  user=quarro-ci
  if ! id "$user" >/dev/null 2>&1; then
    useradd --system --no-create-home --shell /usr/sbin/nologin "$user"
  fi
  as_user=(setpriv --reuid="$(id -u "$user")" --regid="$(id -g "$user")" --clear-groups)
else
  user=$(id -un)
  as_user=()
  echo "== not root: the checks run as $user, with a fresh HOME"
fi
home=$work/home
mkdir "$home"
chown "$user:" "$home"
chmod 700 "$home"
run() {
  "${as_user[@]}" env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 "$@"
}

bin=$root/usr/bin
data=$home/.local/share/quarro95

echo "== quarro-cli --version"
got=$(run "$bin/quarro-cli" --version) || fail "quarro-cli --version failed"
[[ $got == "quarro-cli $version" ]] || fail "quarro-cli --version said \"$got\", not \"quarro-cli $version\""
got=$(run "$bin/quarro" --version) || fail "quarro --version failed"
[[ $got == "quarro $version" ]] || fail "quarro --version said \"$got\", not \"quarro $version\""

echo "== quarro-cli init and update of drive k:, as $user"
drive=$home/drive
run sh -c "mkdir -p '$drive/sub' && head -c 2048 /dev/zero > '$drive/a.txt' && echo kept > '$drive/sub/b.txt'"
run "$bin/quarro-cli" --drive "k=$drive" init k: >/dev/null || fail "quarro-cli init k: failed"
run sh -c "head -c 2048 /dev/zero >> '$drive/a.txt'; head -c 1024 /dev/zero > '$drive/sub/new.txt'"
run "$bin/quarro-cli" --drive "k=$drive" --color never update k: --report "$home/r.rpt" >/dev/null ||
  fail "quarro-cli update k: failed"

[[ -d $data ]] || fail "no data folder $data"
[[ $(stat -c %a "$data") == 700 ]] || fail "$data has mode $(stat -c %a "$data"), not 700"
snapshot=$data/DdfkXDir.ddf
[[ -f $snapshot ]] || fail "no snapshot $snapshot"
[[ $(stat -c %a "$snapshot") == 600 ]] || fail "$snapshot has mode $(stat -c %a "$snapshot"), not 600"
[[ $(stat -c %U "$snapshot") == "$user" ]] || fail "$snapshot belongs to $(stat -c %U "$snapshot"), not $user"
if [[ -n $(find "$root" -name 'ddf.tmp' -o -name '*.ddf') ]]; then fail "a snapshot was written beside the programs"; fi

# shellcheck disable=SC1003 # the backslashes are the report's own
expected=$(printf '%s\n' \
  ' ' \
  'In k:\sub\' \
  '.   Added new.txt (1.0K)' \
  ' ' \
  'In k:\' \
  '.     a.txt Grew from 2.000K to 4.000K' \
  ' ' \
  'Total of Files Added = 1.00K' \
  'Total of Files Deleted = 0.00K' \
  'Changes to Existing Files = 2.00K' \
  'Net Change = 3.00K')
report=$(tr -d '\r' <"$home/r.rpt")
[[ $(head -n 1 <<<"$report") == "Disk Activity on k: [drive] Since "* ]] || fail "the report's heading: $(head -n 1 <<<"$report")"
[[ $(tail -n +2 <<<"$report") == "$expected" ]] || fail "the report reads:
$report
instead of:
$expected"

echo "== bash completion of quarro-cli, as $user"
# Completes COMMAND LINE as bash would at its end; prints the candidates.
complete_line() {
  run bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"
    PATH=$2:$PATH
    read -ra COMP_WORDS <<<"$3"
    [[ $3 == *" " ]] && COMP_WORDS+=("")
    COMP_LINE=$3 COMP_POINT=${#3} COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _quarro_cli quarro-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    echo "${COMPREPLY[*]}"' _ "$root/usr/share/bash-completion/completions/quarro-cli" "$bin" "$1"
}
[[ $(complete_line "quarro-cli up") == update ]] || fail "completing \"quarro-cli up\" gave \"$(complete_line "quarro-cli up")\""
letters=$(complete_line "quarro-cli --drive k=$drive init ")
[[ " $letters " == *" k: "* ]] || fail "completing a drive letter gave \"$letters\", without k:"

echo "== quarro, offscreen, as $user"
settings=$data/bstr.bin
[[ ! -e $settings ]] || fail "$settings was there before quarro started"
"${as_user[@]}" env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen \
  "$bin/quarro" >"$work/quarro.log" 2>&1 &
quarro_pid=$!
for _ in $(seq 200); do
  [[ -e $settings ]] && break
  kill -0 "$quarro_pid" 2>/dev/null || break
  sleep 0.1
done
[[ -e $settings ]] || {
  cat "$work/quarro.log" >&2
  fail "quarro made no settings file $settings within 20 s"
}
kill -0 "$quarro_pid" 2>/dev/null || fail "quarro ended on its own: $(cat "$work/quarro.log")"
kill "$quarro_pid"
wait "$quarro_pid" 2>/dev/null || true
quarro_pid=""
[[ $(stat -c %a "$settings") == 600 ]] || fail "$settings has mode $(stat -c %a "$settings"), not 600"

echo "package-check: $deb works as installed software"
