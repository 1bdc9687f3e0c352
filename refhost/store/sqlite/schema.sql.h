// The schema of the reference host's database. docs/schema.md says what each column fills.
#pragma once

#include <string>
#include <string_view>

namespace cuopr::refhost {

inline constexpr const char* kSchemaSql = R"SQL(
CREATE TABLE IF NOT EXISTS TNM (
  TNM      TEXT PRIMARY KEY,
  Divisor  REAL NOT NULL DEFAULT 0,
  Factor   REAL NOT NULL DEFAULT 0,
  Dias_Max REAL NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS CPR (
  PERIODO TEXT PRIMARY KEY,
  TNM     TEXT NOT NULL,
  F_Ini   TEXT,
  F_Fin   TEXT);
CREATE TABLE IF NOT EXISTS CMP (
  CMP       TEXT PRIMARY KEY,
  CPTO_K    TEXT NOT NULL DEFAULT '',
  CPTO_I    TEXT NOT NULL DEFAULT '',
  AjusteSld REAL NOT NULL DEFAULT 0,
  CPTO_A    TEXT NOT NULL DEFAULT '',
  Valor_Min REAL NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS MSP (
  EMPLEADO   TEXT NOT NULL,
  N_PRESTAMO TEXT NOT NULL,
  CMP        TEXT NOT NULL,
  F_Prestamo TEXT,
  Valor      REAL NOT NULL DEFAULT 0,
  Valor_P    REAL NOT NULL DEFAULT 0,
  Clase      TEXT NOT NULL DEFAULT '',
  I          REAL NOT NULL DEFAULT 0,
  Per_I      INTEGER NOT NULL DEFAULT 0,
  F_Ult_Int  TEXT,
  Cuota      REAL NOT NULL DEFAULT 0,
  Porc_Cargo REAL NOT NULL DEFAULT 0,
  Base_Dias  TEXT NOT NULL DEFAULT '');
CREATE INDEX IF NOT EXISTS MSP_LOAN ON MSP (EMPLEADO, N_PRESTAMO);
CREATE TABLE IF NOT EXISTS HSL (
  EMPLEADO TEXT PRIMARY KEY,
  Base     REAL NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS VARIABLES (
  CONCEPTO TEXT NOT NULL,
  NOMBRE   TEXT NOT NULL,
  VALOR    TEXT,
  PRIMARY KEY (CONCEPTO, NOMBRE));
CREATE TABLE IF NOT EXISTS SYSTEM_VARIABLES (
  NOMBRE TEXT PRIMARY KEY,
  VALOR  TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS HOST_SETTINGS (
  NOMBRE TEXT PRIMARY KEY,
  VALOR  TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS CONCEPTS (
  CONCEPTO TEXT PRIMARY KEY,
  NOMBRE   TEXT NOT NULL,
  TIPO     TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS BALANCES (
  EMPLEADO   TEXT NOT NULL,
  N_PRESTAMO TEXT NOT NULL,
  CONCEPTO   TEXT NOT NULL,
  Saldo      REAL NOT NULL DEFAULT 0,
  PRIMARY KEY (EMPLEADO, N_PRESTAMO, CONCEPTO));
CREATE TABLE IF NOT EXISTS LIB (
  EMPLEADO   TEXT NOT NULL,
  N_PRESTAMO TEXT NOT NULL,
  FECHA      TEXT,
  Valor      REAL NOT NULL DEFAULT 0,
  Abono      REAL NOT NULL DEFAULT 0,
  Marca      TEXT NOT NULL DEFAULT '');
CREATE INDEX IF NOT EXISTS LIB_LOAN ON LIB (EMPLEADO, N_PRESTAMO, FECHA);
CREATE TABLE IF NOT EXISTS RESULTS (
  PERIODO    TEXT NOT NULL,
  EMPLEADO   TEXT NOT NULL,
  N_PRESTAMO TEXT NOT NULL,
  SEQ        INTEGER NOT NULL,
  CONCEPTO   TEXT NOT NULL,
  Valor      REAL NOT NULL,
  Payable    INTEGER NOT NULL,
  PRIMARY KEY (PERIODO, EMPLEADO, N_PRESTAMO, SEQ));
)SQL";

// The record of each committed run (when, with which module, loans, rows and the total of each
// concept). A commit creates these tables when a database of an earlier host lacks them.
inline constexpr const char* kRunRecordsSql = R"SQL(
CREATE TABLE IF NOT EXISTS LIQUIDATION_RUNS (
  RUN           INTEGER PRIMARY KEY,
  PERIODO       TEXT NOT NULL,
  EMPLEADO      TEXT,
  Committed_At  TEXT NOT NULL,
  Module        TEXT NOT NULL,
  Module_Bytes  INTEGER NOT NULL,
  Module_SHA256 TEXT NOT NULL,
  Module_Version TEXT NOT NULL,
  Host_Version  TEXT NOT NULL,
  Loans         INTEGER NOT NULL,
  Rows_Posted   INTEGER NOT NULL,
  Left_Out      INTEGER NOT NULL,
  Decimals      INTEGER);
CREATE TABLE IF NOT EXISTS LIQUIDATION_TOTALS (
  RUN         INTEGER NOT NULL,
  CONCEPTO    TEXT NOT NULL,
  Rows_Posted INTEGER NOT NULL,
  Total       REAL NOT NULL,
  Payable     INTEGER,
  PRIMARY KEY (RUN, CONCEPTO));
)SQL";

// The same schema with its amount columns declared without a type. In a column of REAL
// affinity SQLite stores a REAL that is a whole number as an integer, so -0.0 comes back as
// 0.0; a column without a type keeps every REAL bit for bit. The case database uses it, so
// that the module is handed exactly the amounts of the case.
inline std::string schema_sql_keeping_amount_bits() {
  constexpr std::string_view real_type = " REAL ";
  const std::string_view schema = kSchemaSql;
  std::string sql;
  std::size_t from = 0;
  for (std::size_t at = schema.find(real_type); at != std::string_view::npos; at = schema.find(real_type, from)) {
    sql.append(schema.substr(from, at - from)).append(" ");
    from = at + real_type.size();
  }
  sql.append(schema.substr(from));
  return sql;
}

}  // namespace cuopr::refhost
