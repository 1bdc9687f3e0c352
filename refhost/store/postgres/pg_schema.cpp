#include "refhost/store/postgres/pg_schema.h"

#include <stdexcept>

namespace cuopr::refhost {

const std::vector<PgTableSpec>& pg_schema() {
  constexpr PgType T = PgType::text, A = PgType::amount, D = PgType::date, W = PgType::whole;
  static const std::vector<PgTableSpec> tables = {
      {"TNM",
       {{"TNM", T, "NOT NULL"},
        {"Divisor", A, "NOT NULL DEFAULT 0"},
        {"Factor", A, "NOT NULL DEFAULT 0"},
        {"Dias_Max", A, "NOT NULL DEFAULT 0"}},
       {"TNM"}},
      {"CPR", {{"PERIODO", T, "NOT NULL"}, {"TNM", T, "NOT NULL"}, {"F_Ini", D, ""}, {"F_Fin", D, ""}}, {"PERIODO"}},
      {"CMP",
       {{"CMP", T, "NOT NULL"},
        {"CPTO_K", T, "NOT NULL DEFAULT ''"},
        {"CPTO_I", T, "NOT NULL DEFAULT ''"},
        {"AjusteSld", A, "NOT NULL DEFAULT 0"},
        {"CPTO_A", T, "NOT NULL DEFAULT ''"},
        {"Valor_Min", A, "NOT NULL DEFAULT 0"}},
       {"CMP"}},
      {"MSP",
       {{"EMPLEADO", T, "NOT NULL"},
        {"N_PRESTAMO", T, "NOT NULL"},
        {"CMP", T, "NOT NULL"},
        {"F_Prestamo", D, ""},
        {"Valor", A, "NOT NULL DEFAULT 0"},
        {"Valor_P", A, "NOT NULL DEFAULT 0"},
        {"Clase", T, "NOT NULL DEFAULT ''"},
        {"I", A, "NOT NULL DEFAULT 0"},
        {"Per_I", W, "NOT NULL DEFAULT 0"},
        {"F_Ult_Int", D, ""},
        {"Cuota", A, "NOT NULL DEFAULT 0"},
        {"Porc_Cargo", A, "NOT NULL DEFAULT 0"},
        {"Base_Dias", T, "NOT NULL DEFAULT ''"}},
       {},
       "MSP_LOAN ON MSP (EMPLEADO, N_PRESTAMO)"},
      {"HSL", {{"EMPLEADO", T, "NOT NULL"}, {"Base", A, "NOT NULL DEFAULT 0"}}, {"EMPLEADO"}},
      {"VARIABLES", {{"CONCEPTO", T, "NOT NULL"}, {"NOMBRE", T, "NOT NULL"}, {"VALOR", T, ""}}, {"CONCEPTO", "NOMBRE"}},
      {"SYSTEM_VARIABLES", {{"NOMBRE", T, "NOT NULL"}, {"VALOR", T, "NOT NULL"}}, {"NOMBRE"}},
      {"BALANCES",
       {{"EMPLEADO", T, "NOT NULL"},
        {"N_PRESTAMO", T, "NOT NULL"},
        {"CONCEPTO", T, "NOT NULL"},
        {"Saldo", A, "NOT NULL DEFAULT 0"}},
       {"EMPLEADO", "N_PRESTAMO", "CONCEPTO"}},
      {"LIB",
       {{"EMPLEADO", T, "NOT NULL"},
        {"N_PRESTAMO", T, "NOT NULL"},
        {"FECHA", D, ""},
        {"Valor", A, "NOT NULL DEFAULT 0"},
        {"Abono", A, "NOT NULL DEFAULT 0"},
        {"Marca", T, "NOT NULL DEFAULT ''"}},
       {},
       "LIB_LOAN ON LIB (EMPLEADO, N_PRESTAMO, FECHA)"},
      {"RESULTS",
       {{"PERIODO", T, "NOT NULL"},
        {"EMPLEADO", T, "NOT NULL"},
        {"N_PRESTAMO", T, "NOT NULL"},
        {"SEQ", W, "NOT NULL"},
        {"CONCEPTO", T, "NOT NULL"},
        {"Valor", A, "NOT NULL"}},
       {"PERIODO", "EMPLEADO", "N_PRESTAMO", "SEQ"}},
  };
  return tables;
}

const PgTableSpec& pg_table(const std::string& name) {
  for (const auto& t : pg_schema())
    if (name == t.name) return t;
  throw std::logic_error("no table " + name + " in the schema");
}

const char* pg_type_name(PgType type) {
  switch (type) {
    case PgType::text: return "text";
    case PgType::amount: return "double precision";
    case PgType::date: return "date";
    case PgType::whole: return "integer";
  }
  return "";
}

std::string pg_table_sql(const PgTableSpec& table) {
  std::string sql = "CREATE TABLE " + std::string(table.name) + " (";
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    const auto& c = table.columns[i];
    sql += (i == 0 ? "\n  " : ",\n  ") + std::string(c.name) + " " + pg_type_name(c.type);
    if (c.type == PgType::text) sql += " COLLATE \"C\"";
    if (*c.rest != '\0') sql += " " + std::string(c.rest);
  }
  if (!table.key.empty()) {
    sql += ",\n  PRIMARY KEY (";
    for (std::size_t i = 0; i < table.key.size(); ++i) sql += (i == 0 ? "" : ", ") + std::string(table.key[i]);
    sql += ")";
  }
  sql += ");\n";
  if (table.index != nullptr) sql += "CREATE INDEX " + std::string(table.index) + ";\n";
  return sql;
}

std::string pg_folded(const std::string& name) {
  std::string out = name;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace cuopr::refhost
