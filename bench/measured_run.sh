# Sourced, with $loans set, by the benchmarks that measure whole runs of cuopr-host: the host to
# measure (HOST, or the one of BUILD, default build/default), $db (the generated payroll of
# $loans loans), $scratch (a folder removed at the end) and `measure LABEL ARGUMENTS...`, which
# runs cuopr-host with the arguments under GNU time, its standard output to $scratch/stdout,
# and prints the peak resident memory and the wall time.
build=${BUILD:-build/default}
host=${HOST:-$build/bin/cuopr-host}
[ -x "$host" ] || { echo "build first: cmake --build --preset default (missing $host)"; exit 1; }
[ -x /usr/bin/time ] || { echo "GNU time is needed (apt-get install time)"; exit 1; }
db=$(bash bench/make_payroll.sh "$loans")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

measure() {
  local label=$1
  shift
  /usr/bin/time -v "$host" "$@" > "$scratch/stdout" 2> "$scratch/time" ||
    { echo "failed: $label"; tail -5 "$scratch/time"; exit 1; }
  local kb seconds
  kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$scratch/time")
  seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$scratch/time")
  printf '  %-48s %7.0f MB  %s\n' "$label" "$(echo "$kb / 1024" | bc -l)" "$seconds"
}
