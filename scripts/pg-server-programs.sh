# Sourced by the scripts that start a PostgreSQL server of their own: sets `bin` to the folder
# of the newest installed server's programs (initdb and pg_ctl, which are not on PATH; PG_BIN
# names another), `as_server_user` to the command prefix that runs them as the user postgres
# when this is root (the server refuses to run as root; empty otherwise), and `free_port` to a
# function that prints a free TCP port of 127.0.0.1.
bin=${PG_BIN:-}
if [ -z "$bin" ]; then
  for candidate in /usr/lib/postgresql/*/bin; do
    [ -x "$candidate/initdb" ] && bin=$candidate
  done
fi
[ -n "$bin" ] && [ -x "$bin/initdb" ] || {
  echo "$0: no PostgreSQL server programs (initdb, pg_ctl) found; install the Debian package postgresql" >&2
  exit 1
}
as_server_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_server_user=(runuser -u postgres --)
fi
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}
