#!/usr/bin/env bash
# A throw-away PostgreSQL server for the tests: a cluster of its own in a fresh temporary
# folder (outside the home folder, which the server's user may not be able to enter), its
# socket in that folder and TCP on 127.0.0.1 at a free port, trust for local connections, the
# encoding SQL_ASCII and the collation C. Debian's own cluster is left alone.
#   bash scripts/pg-test-server.sh start STATE_FILE   starts it; STATE_FILE then names it
#   bash scripts/pg-test-server.sh stop STATE_FILE    stops it and removes its folder
# STATE_FILE holds "uri=postgresql://..." (the tests connect to it) and "folder=...". A server
# that an earlier start left behind under the same STATE_FILE is stopped first.
# Run as root, the server runs as the user postgres (it refuses to run as root); run as
# anyone else, as that user. PG_TEST_SERVER_OPTIONS adds settings ("-c shared_buffers=2GB").
set -euo pipefail

usage() {
  echo "usage: $0 start|stop STATE_FILE" >&2
  exit 2
}
[ $# -eq 2 ] || usage
action=$1
state=$2

# shellcheck source=scripts/pg-server-programs.sh
source "$(dirname "$0")/pg-server-programs.sh"

state_value() {
  [ -f "$state" ] || return 0
  sed -n "s/^$1=//p" "$state" | head -n 1
}

stop_server() {
  local folder
  folder=$(state_value folder)
  if [ -n "$folder" ] && [ -d "$folder" ]; then
    # A server that still runs must stop before its folder goes; one that died left only its pid file.
    if [ -f "$folder/data/postmaster.pid" ] &&
      "${as_server_user[@]}" "$bin/pg_ctl" -D "$folder/data" status > /dev/null 2>&1; then
      "${as_server_user[@]}" "$bin/pg_ctl" -D "$folder/data" -m immediate -w stop > /dev/null || {
        echo "$0: the test server in $folder did not stop; its folder is kept" >&2
        exit 1
      }
    fi
    rm -rf "$folder"
  fi
  rm -f "$state"
}

start_server() {
  stop_server
  local folder
  folder=$(mktemp -d "${TMPDIR:-/tmp}/cuopr-pg-test.XXXXXX")
  chmod 700 "$folder"
  [ "${#as_server_user[@]}" -eq 0 ] || chown postgres: "$folder"
  printf 'folder=%s\n' "$folder" > "$state"
  local user
  user=$(id -un)
  [ "${#as_server_user[@]}" -eq 0 ] || user=cuopr
  "${as_server_user[@]}" "$bin/initdb" -D "$folder/data" -U "$user" --auth=trust --encoding=SQL_ASCII --locale=C \
    --no-sync > "$folder/initdb.log" 2>&1 || {
    cat "$folder/initdb.log" >&2
    stop_server
    exit 1
  }
  # A port can be taken between the look and the start: a few tries.
  local port
  for _ in 1 2 3 4 5; do
    port=$(free_port)
    if "${as_server_user[@]}" "$bin/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -t 60 \
      -o "-c listen_addresses=127.0.0.1 -p $port -c unix_socket_directories=$folder -c fsync=off \
          -c synchronous_commit=off -c full_page_writes=off -c max_connections=400 -c shared_buffers=128MB \
          ${PG_TEST_SERVER_OPTIONS:-}" \
      start > /dev/null 2>&1; then
      printf 'folder=%s\nuri=postgresql://%s@127.0.0.1:%s/postgres\n' "$folder" "$user" "$port" > "$state"
      echo "PostgreSQL test server at postgresql://$user@127.0.0.1:$port/postgres (folder $folder)"
      return 0
    fi
  done
  cat "$folder/server.log" >&2 || true
  stop_server
  echo "$0: the test server did not start" >&2
  exit 1
}

case "$action" in
  start) start_server ;;
  stop) stop_server ;;
  *) usage ;;
esac
