#!/usr/bin/env bash
# A PostgreSQL server to try cuopr-host on: a cluster of its own in a folder, TCP on 127.0.0.1
# at a free port, a user cuopr with a password (scram-sha-256, never trust) and a database
# cuopr of the encoding SQL_ASCII and the collation C, so that texts are kept as the host's
# bytes. The password goes to a password file in the folder, never into a URI.
#   bash scripts/pg-dev-server.sh start [FOLDER]   starts it (making it the first time)
#   bash scripts/pg-dev-server.sh stop [FOLDER]    stops it; the folder stays
# FOLDER: build/pg-dev, or /var/tmp/cuopr-pg-dev for root (the server then runs as the user
# postgres, which may not enter /root). Debian's own cluster is left alone.
set -euo pipefail
cd "$(dirname "$0")/.."

action=${1:-}
[ "$action" = start ] || [ "$action" = stop ] || {
  echo "usage: $0 start|stop [FOLDER]" >&2
  exit 2
}
# shellcheck source=scripts/pg-server-programs.sh
source scripts/pg-server-programs.sh
default_folder=build/pg-dev
[ "${#as_server_user[@]}" -eq 0 ] || default_folder=/var/tmp/cuopr-pg-dev
folder=${2:-$default_folder}
[ "$action" = stop ] || mkdir -p "$folder"
folder=$(cd "$folder" && pwd)

if [ "$action" = stop ]; then
  if [ -f "$folder/data/postmaster.pid" ]; then
    "${as_server_user[@]}" "$bin/pg_ctl" -D "$folder/data" -m fast -w stop
  else
    echo "no server runs in $folder"
  fi
  exit 0
fi

if [ ! -d "$folder/data" ]; then
  chmod 700 "$folder"
  [ "${#as_server_user[@]}" -eq 0 ] || chown postgres: "$folder"
  password=$(head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 24)
  (umask 077 && printf '%s\n' "$password" > "$folder/password")
  [ "${#as_server_user[@]}" -eq 0 ] || chown postgres: "$folder/password"
  "${as_server_user[@]}" "$bin/initdb" -D "$folder/data" -U cuopr --pwfile="$folder/password" \
    --auth-local=scram-sha-256 --auth-host=scram-sha-256 --encoding=SQL_ASCII --locale=C > "$folder/initdb.log"
  rm -f "$folder/password"
  port=$(free_port)
  printf '%s\n' "$port" > "$folder/port"
  # The password file of libpq (PGPASSFILE), readable by the one who started the server.
  (umask 077 && printf '127.0.0.1:%s:*:cuopr:%s\n' "$port" "$password" > "$folder/pgpass")
  [ "$(id -u)" -ne 0 ] || chown "${SUDO_USER:-root}": "$folder/pgpass"
fi
port=$(cat "$folder/port")
if [ ! -f "$folder/data/postmaster.pid" ]; then
  "${as_server_user[@]}" "$bin/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w \
    -o "-c listen_addresses=127.0.0.1 -p $port -c unix_socket_directories=$folder" start > /dev/null
fi
export PGPASSFILE="$folder/pgpass"
if ! psql -X -q "postgresql://cuopr@127.0.0.1:$port/postgres" -Atc "SELECT 1 FROM pg_database WHERE datname = 'cuopr'" |
  grep -q 1; then
  psql -X -q "postgresql://cuopr@127.0.0.1:$port/postgres" \
    -c "CREATE DATABASE cuopr TEMPLATE template0 ENCODING 'SQL_ASCII' LC_COLLATE 'C' LC_CTYPE 'C'"
fi
cat << EOF
PostgreSQL runs at 127.0.0.1:$port (folder $folder). With its password file:
  export PGPASSFILE=$folder/pgpass
  build/default/bin/cuopr-host demo --db postgresql://cuopr@127.0.0.1:$port/cuopr
  build/default/bin/cuopr-host liquidate --db postgresql://cuopr@127.0.0.1:$port/cuopr --period 2024-01 --jobs 4
Stop it with: bash scripts/pg-dev-server.sh stop${2:+ $2}
EOF
