#!/usr/bin/env bash
# cuopr-host --version: its own version, the host table version it speaks and the module
# file's version as the file carries it (an ELF note), for the default module and another;
# a file without one, or none at all, is an error with status 3. The help shows choices as
# csv|json and end|go-on.
#   help_and_version.sh HOST MODULE FILE_WITHOUT_VERSION PROJECT_VERSION HOST_API_HEADER
set -euo pipefail
host=$1 module=$2 no_version=$3 version=$4 header=$5
fail() { echo "FAIL: $*"; exit 1; }
table_version=$(sed -n 's/^#define CUOPR_HOST_API_VERSION \([0-9]*\)$/\1/p' "$header")

wanted=$(printf 'cuopr-host %s\nhost table version %s\nmodule %s: %s (ELF note CUOPR)' "$version" "$table_version" \
  "$module" "$version")
[ "$("$host" --version --module "$module")" = "$wanted" ] || fail "--version --module: $("$host" --version --module "$module")"
# The default module is the libcuopr.so beside the libcuoprhost.so that cuopr-host loads.
"$host" --version | tail -n 1 | grep -qx "module .*/libcuopr.so: $version (ELF note CUOPR)" ||
  fail "--version: $("$host" --version)"

# No version: a library without the note, no file, and the module cut short in its header, in
# its program headers and inside its notes (nothing read past the end; said as an error).
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for bytes in 4 64 600; do head -c "$bytes" "$module" > "$tmp/cut-$bytes.so"; done
for file in "$no_version" /nonexistent/libcuopr.so "$tmp"/cut-*.so; do
  status=0
  "$host" --version --module "$file" > /dev/null 2> "$tmp/err" || status=$?
  [ "$status" -eq 3 ] || fail "--version --module $file: status $status, not 3"
  grep -q "^cuopr-host: the module " "$tmp/err" || fail "--version --module $file: $(cat "$tmp/err")"
done
status=0
"$host" --version --module > /dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "--version --module without a path: status $status, not 2"

help=$("$host" liquidate --help)
grep -q -- '--format csv|json=csv' <<< "$help" || fail "liquidate --help shows no csv|json"
grep -q -- '--on-sql-error end|go-on=end' <<< "$help" || fail "liquidate --help shows no end|go-on"
# The help names the program in its usage lines, and lists help among the commands.
help=$("$host" --help)
grep -qx 'Usage: cuopr-host \[OPTIONS\] SUBCOMMAND' <<< "$help" || fail "--help: $(grep Usage <<< "$help")"
grep -q '^  help  *Show the help' <<< "$help" || fail "--help does not list help"
[ "$("$host" help)" = "$help" ] || fail "help is not --help"
for command in run-case liquidate explain-case; do
  grep -q "^Usage: cuopr-host $command " <<< "$("$host" help "$command")" ||
    fail "help $command: $("$host" help "$command" | grep Usage)"
done
echo "ok: versions, choices and the help's usage lines"
