#!/usr/bin/env bash
# The cost of one loan of many LIB movements through every command that takes it: liquidate,
# explain, liquidate --report and run-case (the same loan as a case), each against liquidate of
# that loan. Every one should stay within 3 times liquidate; a cost that grows with the square
# of the movements shows as a ratio that grows with MOVEMENTS.
#   bash bench/one_loan_bench.sh [MOVEMENTS]          (default 100000)
set -euo pipefail
cd "$(dirname "$0")/.."
movements=${1:-100000}
build=${BUILD:-build/default}
host=${HOST:-$build/bin/cuopr-host}
[ -x "$host" ] || { echo "build first: cmake --build --preset default (missing $host)"; exit 1; }
command -v sqlite3 > /dev/null || { echo "the sqlite3 program is needed (apt-get install sqlite3)"; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# One loan of the payroll, its movements of one amount each, dated day by day back from the
# period, all counted (Marca 'X'); its balance well above what they take off.
db=$scratch/one.db
"$host" init --db "$db" > /dev/null
sqlite3 "$db" << SQL
INSERT INTO TNM VALUES ('MEN', 30.0, 1000.0, 30.0);
INSERT INTO CPR VALUES ('2024-01', 'MEN', '2024-01-01', '2024-01-31');
INSERT INTO CMP VALUES ('PERS', 'K01', 'I01', 0.0, 'A01', 1000.0);
INSERT INTO VARIABLES VALUES ('K01', 'MSP:BaseDev', 'S'), ('I01', 'MSP:TpCalcInt', 'N');
INSERT INTO SYSTEM_VARIABLES VALUES ('MSP:TpCalcInt', 'N');
INSERT INTO HSL VALUES ('E01', 3000.0);
INSERT INTO MSP (EMPLEADO, N_PRESTAMO, CMP, F_Prestamo, Valor, Valor_P, Clase, I, Per_I, F_Ult_Int, Cuota, Porc_Cargo,
                 Base_Dias)
VALUES ('E01', 'L-1', 'PERS', '1700-01-01', 1e9, 0.0, 'A', 18.0, 0, NULL, 250.0, 1.0, 'J');
INSERT INTO BALANCES VALUES ('E01', 'L-1', 'K01', 1e9);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $movements)
INSERT INTO LIB SELECT 'E01', 'L-1', date('2023-12-31', '-' || (i % 36500) || ' days'), 1.0, 0.0, 'X' FROM n;
SQL

# The same loan as a case: its records, answers and movements as the database gives them.
python3 - "$movements" > "$scratch/case.json" << 'PY'
import datetime, json, sys
n = int(sys.argv[1])
end = datetime.date(2023, 12, 31)
lib = [{"EMPLEADO": "E01", "N_PRESTAMO": "L-1", "FECHA": (end - datetime.timedelta(days=i % 36500)).isoformat(),
        "Valor": 1.0, "Abono": 0.0, "Marca": "X"} for i in range(1, n + 1)]
print(json.dumps({
    "MSP": {"EMPLEADO": "E01", "N_PRESTAMO": "L-1", "F_Prestamo": "1700-01-01", "Valor": 1e9, "Valor_P": 0.0,
            "Clase": "A", "I": 18.0, "Per_I": 0, "F_Ult_Int": None, "Cuota": 250.0, "Porc_Cargo": 1.0,
            "Base_Dias": "J"},
    "CMP": {"CPTO_K": "K01", "CPTO_I": "I01", "AjusteSld": 0.0, "CPTO_A": "A01", "Valor_Min": 1000.0},
    "CPR": {"F_Ini": "2024-01-01", "F_Fin": "2024-01-31"},
    "TNM": {"Divisor": 30.0, "Factor": 1000.0, "Dias_Max": 30.0},
    "HSL": {"Base": 3000.0},
    "variables": {"K01": {"MSP:BaseDev": "S"}, "I01": {"MSP:TpCalcInt": "N"}},
    "system_variables": {"MSP:TpCalcInt": "N"},
    "balances": {"K01": 1e9},
    "LIB": lib}))
PY

seconds_of() {
  local label=$1
  shift
  local start end
  start=$(date +%s.%N)
  "$host" "$@" > "$scratch/stdout" 2> "$scratch/stderr" || { echo "failed: $label"; tail -5 "$scratch/stderr"; exit 1; }
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

echo "== one loan of $movements movements: wall time, and times liquidate of that loan ($host)"
base=$(seconds_of liquidate liquidate --db "$db" --period 2024-01 --out "$scratch/rows.csv")
printf '  %-32s %8.2f s\n' "liquidate" "$base"
over=0
for run in explain report run-case; do
  case $run in
    explain) seconds=$(seconds_of "$run" explain --db "$db" --period 2024-01 --employee E01 --loan L-1) ;;
    report) seconds=$(seconds_of "$run" liquidate --db "$db" --period 2024-01 --out "$scratch/rows.csv" \
                        --report "$scratch/run.html") ;;
    run-case) seconds=$(seconds_of "$run" run-case "$scratch/case.json") ;;
  esac
  ratio=$(echo "$seconds / $base" | bc -l)
  label=$run
  [ "$run" = report ] && label="liquidate --report"
  printf '  %-32s %8.2f s  %5.2f x\n' "$label" "$seconds" "$ratio"
  if [ "$(echo "$ratio > 3" | bc -l)" = 1 ]; then over=1; fi
done
[ "$over" = 0 ] || { echo "more than 3 times liquidate"; exit 1; }
