#!/usr/bin/env bash
# The real servers the fleet tests talk to, from Debian's packages, on this
# machine only:
#   servers.sh start-postgres STATE    initdb into a new folder under /tmp and
#                                      start PostgreSQL there, listening on a
#                                      socket in that folder alone (no TCP)
#   servers.sh start-node-exporter STATE
#                                      node_exporter's textfile collector on
#                                      127.0.0.1 and a free port
#   servers.sh halt STATE              stops PostgreSQL at once, as a crash
#                                      or a shutdown would, keeping its data
#   servers.sh resume STATE            starts it again on the same data
#   servers.sh stop STATE              stops what STATE names and removes
#                                      its folders
# STATE is a file of NAME=VALUE lines the tests read: PG_SOCKET_DIR,
# PG_PASSWORD_ROLE, PG_PASSWORD, NODE_EXPORTER, TEXTFILE_DIR.
# PostgreSQL refuses to run as root: as root it runs as the unprivileged
# user nobody.
set -euo pipefail
action=$1
state=$2

# The role the password tests log in as, and its password: a test's own,
# for a server that lives as long as the tests.
password_role=quarro_pw
password=fleet-test-3f9a

as_server() {
  if [ "$(id -u)" = 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi
}

pg_bin() {
  local bin
  bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  if [ -z "$bin" ]; then
    echo "servers.sh: PostgreSQL is not installed (Debian's postgresql; scripts/install-deps.sh)" >&2
    exit 1
  fi
  echo "$bin"
}

value() {  # value NAME: the NAME=... line of the state file
  sed -n "s/^$1=//p" "$state" 2>/dev/null | tail -n 1
}

pg_start() {  # pg_start DIR
  as_server "$(pg_bin)/pg_ctl" -D "$1/data" -l "$1/server.log" -w -t 60 \
    -o "-c listen_addresses='' -c unix_socket_directories='$1' -c port=5432 -c fsync=off" start >/dev/null ||
    { cat "$1/server.log" >&2; exit 1; }
}

start_postgres() {
  local bin dir
  if [ -f "$state" ]; then stop_all; fi
  bin=$(pg_bin)
  dir=$(mktemp -d /tmp/quarro-test-pg.XXXXXX)
  echo "PG_DIR=$dir" >>"$state"
  if [ "$(id -u)" = 0 ]; then chown nobody "$dir"; fi
  as_server "$bin/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --locale=C >"$dir/initdb.log" 2>&1 ||
    { cat "$dir/initdb.log" >&2; exit 1; }
  # The password role logs in with SCRAM; every other role is trusted on
  # the folder's socket, which no one else can reach.
  printf 'local all %s scram-sha-256\nlocal all all trust\n' "$password_role" >"$dir/data/pg_hba.conf"
  pg_start "$dir"
  "$bin/psql" -X -q -h "$dir" -U postgres -d postgres -v ON_ERROR_STOP=1 \
    -c "CREATE ROLE $password_role LOGIN CREATEDB PASSWORD '$password'" >/dev/null
  {
    echo "PG_SOCKET_DIR=$dir"
    echo "PG_PASSWORD_ROLE=$password_role"
    echo "PG_PASSWORD=$password"
  } >>"$state"
}

start_node_exporter() {
  local dir port pid
  if [ -f "$state" ]; then stop_all; fi
  dir=$(mktemp -d /tmp/quarro-test-node.XXXXXX)
  mkdir "$dir/textfile"
  chmod 755 "$dir" "$dir/textfile"
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  setsid prometheus-node-exporter --web.listen-address="127.0.0.1:$port" --collector.disable-defaults \
    --collector.textfile --collector.textfile.directory="$dir/textfile" </dev/null >"$dir/node.log" 2>&1 &
  pid=$!
  echo "NODE_DIR=$dir" >>"$state"
  echo "NODE_PID=$pid" >>"$state"
  for _ in $(seq 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "NODE_EXPORTER=127.0.0.1:$port" >>"$state"
      echo "TEXTFILE_DIR=$dir/textfile" >>"$state"
      return
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  cat "$dir/node.log" >&2
  echo "servers.sh: node_exporter did not start" >&2
  exit 1
}

stop_all() {
  local dir pid
  dir=$(value PG_DIR)
  if [ -n "$dir" ] && [ -d "$dir/data" ]; then
    as_server "$(pg_bin)/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  [ -n "$dir" ] && rm -rf "$dir"
  pid=$(value NODE_PID)
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  dir=$(value NODE_DIR)
  [ -n "$dir" ] && rm -rf "$dir"
  rm -f "$state"
}

case "$action" in
  start-postgres) start_postgres ;;
  start-node-exporter) start_node_exporter ;;
  halt) as_server "$(pg_bin)/pg_ctl" -D "$(value PG_DIR)/data" -m immediate -w stop >/dev/null ;;
  resume) pg_start "$(value PG_DIR)" ;;
  stop) stop_all ;;
  *) echo "usage: servers.sh start-postgres|start-node-exporter|halt|resume|stop STATE" >&2; exit 2 ;;
esac
