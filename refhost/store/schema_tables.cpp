/*
 * Holds the schema as one constant list and finds tables and columns in it by name. Both look-ups
 * scan from the front and compare through same_name, so the spelling of the case does not matter
 * to either. They differ on a miss: schema_table throws, while column_index returns -1 for the
 * caller to test.
 */
#include "refhost/store/schema_tables.h"

#include <stdexcept>

namespace cuopr::refhost {
namespace {

// Folds only A to Z, whatever the locale, so other bytes must match exactly. The loop ends with
// the shorter name, and a match needs both to have ended there: "CMP" against "CMPX" stops at 3,
// where b still has a character, and fails.
bool same_name(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return i == a.size() && b[i] == '\0';
}

}  // namespace

const std::vector<SchemaTable>& schema_tables() {
  // W is 32 bits wide and C is 64. Payable needs C because minor units soon outgrow a LONG: with
  // two decimals, 2,147,483,647 is only 21,474,836.47.
  constexpr ColumnKind T = ColumnKind::text, A = ColumnKind::amount, D = ColumnKind::date, W = ColumnKind::whole,
                       C = ColumnKind::count;
  // Built on the first call and kept until the program ends, so the references given out stay
  // good. Each column reads name, kind, not null, default; a default is spelled as SQL, so "''" is
  // the empty text and nullptr is no default at all. MSP and LIB have no primary key, and their
  // empty braces must stay, since they hold the key's place before the index text.
  static const std::vector<SchemaTable> tables = {
      {"TNM",
       {{"TNM", T, true, nullptr}, {"Divisor", A, true, "0"}, {"Factor", A, true, "0"}, {"Dias_Max", A, true, "0"}},
       {"TNM"}},
      {"CPR",
       {{"PERIODO", T, true, nullptr},
        {"TNM", T, true, nullptr},
        {"F_Ini", D, false, nullptr},
        {"F_Fin", D, false, nullptr}},
       {"PERIODO"}},
      {"CMP",
       {{"CMP", T, true, nullptr},
        {"CPTO_K", T, true, "''"},
        {"CPTO_I", T, true, "''"},
        {"AjusteSld", A, true, "0"},
        {"CPTO_A", T, true, "''"},
        {"Valor_Min", A, true, "0"}},
       {"CMP"}},
      {"MSP",
       {{"EMPLEADO", T, true, nullptr},
        {"N_PRESTAMO", T, true, nullptr},
        {"CMP", T, true, nullptr},
        {"F_Prestamo", D, false, nullptr},
        {"Valor", A, true, "0"},
        {"Valor_P", A, true, "0"},
        {"Clase", T, true, "''"},
        {"I", A, true, "0"},
        {"Per_I", W, true, "0"},
        {"F_Ult_Int", D, false, nullptr},
        {"Cuota", A, true, "0"},
        {"Porc_Cargo", A, true, "0"},
        {"Base_Dias", T, true, "''"}},
       {},
       "MSP_LOAN ON MSP (EMPLEADO, N_PRESTAMO)"},
      {"HSL", {{"EMPLEADO", T, true, nullptr}, {"Base", A, true, "0"}}, {"EMPLEADO"}},
      {"VARIABLES",
       {{"CONCEPTO", T, true, nullptr}, {"NOMBRE", T, true, nullptr}, {"VALOR", T, false, nullptr}},
       {"CONCEPTO", "NOMBRE"}},
      {"SYSTEM_VARIABLES", {{"NOMBRE", T, true, nullptr}, {"VALOR", T, true, nullptr}}, {"NOMBRE"}},
      {"HOST_SETTINGS", {{"NOMBRE", T, true, nullptr}, {"VALOR", T, true, nullptr}}, {"NOMBRE"}},
      {"CONCEPTS",
       {{"CONCEPTO", T, true, nullptr}, {"NOMBRE", T, true, nullptr}, {"TIPO", T, true, "''"}},
       {"CONCEPTO"}},
      {"BALANCES",
       {{"EMPLEADO", T, true, nullptr},
        {"N_PRESTAMO", T, true, nullptr},
        {"CONCEPTO", T, true, nullptr},
        {"Saldo", A, true, "0"}},
       {"EMPLEADO", "N_PRESTAMO", "CONCEPTO"}},
      {"LIB",
       {{"EMPLEADO", T, true, nullptr},
        {"N_PRESTAMO", T, true, nullptr},
        {"FECHA", D, false, nullptr},
        {"Valor", A, true, "0"},
        {"Abono", A, true, "0"},
        {"Marca", T, true, "''"}},
       {},
       "LIB_LOAN ON LIB (EMPLEADO, N_PRESTAMO, FECHA)"},
      {"RESULTS",
       {{"PERIODO", T, true, nullptr},
        {"EMPLEADO", T, true, nullptr},
        {"N_PRESTAMO", T, true, nullptr},
        {"SEQ", W, true, nullptr},
        {"CONCEPTO", T, true, nullptr},
        {"Valor", A, true, nullptr},
        {"Payable", C, true, nullptr}},
       {"PERIODO", "EMPLEADO", "N_PRESTAMO", "SEQ"}},
      {"LIQUIDATION_RUNS",
       {{"RUN", C, true, nullptr},
        {"PERIODO", T, true, nullptr},
        {"EMPLEADO", T, false, nullptr},
        {"Committed_At", T, true, nullptr},
        {"Module", T, true, nullptr},
        {"Module_Bytes", C, true, nullptr},
        {"Module_SHA256", T, true, nullptr},
        {"Module_Version", T, true, nullptr},
        {"Host_Version", T, true, nullptr},
        {"Loans", C, true, nullptr},
        {"Rows_Posted", C, true, nullptr},
        {"Left_Out", C, true, nullptr},
        {"Decimals", W, false, nullptr}},
       {"RUN"}},
      {"LIQUIDATION_TOTALS",
       {{"RUN", C, true, nullptr},
        {"CONCEPTO", T, true, nullptr},
        {"Rows_Posted", C, true, nullptr},
        {"Total", A, true, nullptr},
        {"Payable", C, false, nullptr}},
       {"RUN", "CONCEPTO"}},
  };
  return tables;
}

const SchemaTable& schema_table(const std::string& name) {
  for (const auto& t : schema_tables())
    if (same_name(name, t.name)) return t;
  // A table name must be known beforehand; there is no empty table to return by reference.
  throw std::invalid_argument("no table " + name + " in the host's schema");
}

// The index counts from 0 in the order of the list above, so "f_ini" in CPR gives 2. Moving a
// column there changes what this returns.
int column_index(const SchemaTable& table, const std::string& name) {
  for (std::size_t i = 0; i < table.columns.size(); ++i)
    if (same_name(name, table.columns[i].name)) return static_cast<int>(i);
  return -1;
}

}  // namespace cuopr::refhost
