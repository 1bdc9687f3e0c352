/*
 * Fills a database with the rows behind a case's answers: the schema first, then in one
 * transaction the salary, variables, balances and LIB rows. Employee and loan number come from the
 * case's MSP record and go into the salary and balance rows, while LIB rows bring their own. What
 * the case lacks stays absent here, so that a missing record differs from a zero or an empty one.
 */
#include "refhost/cases/case_store.h"

#include <stdexcept>
#include <string>

#include "host/host_records.h"
#include "refhost/store/sqlite/schema.sql.h"

namespace cuopr::refhost {

void load_case(Database& db, const Case& c) {
  db.exec(schema_sql_keeping_amount_bits().c_str());
  const RecordBytes msp_record{const_cast<std::uint8_t*>(c.msp.data()), static_cast<std::uint32_t>(c.msp.size())};
  const MspRecord loan{msp_record};
  const std::string_view employee = loan.EMPLEADO();
  const std::string_view number = loan.N_PRESTAMO();
  sqlite3* h = db.handle();

  db.exec("BEGIN");
  // A base of 0.0 still writes a row; only a case without a base adds none.
  if (c.salary_base) {
    Statement s(h, "INSERT INTO HSL (EMPLEADO, Base) VALUES (?1, ?2)");
    s.bind(1, employee);
    bind_amount(s, 2, *c.salary_base);
    s.step();
  }
  {
    Statement s(h, "INSERT OR REPLACE INTO VARIABLES (CONCEPTO, NOMBRE, VALOR) VALUES (?1, ?2, ?3)");
    for (const auto& v : c.variables) {
      s.reset();
      s.bind(1, v.key).bind(2, v.name);
      if (v.value)
        s.bind(3, *v.value);
      else
        s.bind_null(3);
      s.step();
    }
  }
  {
    Statement s(h, "INSERT OR REPLACE INTO SYSTEM_VARIABLES (NOMBRE, VALOR) VALUES (?1, ?2)");
    for (const auto& v : c.system_variables) {
      s.reset();
      s.bind(1, v.key).bind(2, *v.value);
      s.step();
    }
  }
  {
    Statement s(h, "INSERT OR REPLACE INTO BALANCES (EMPLEADO, N_PRESTAMO, CONCEPTO, Saldo) VALUES (?1, ?2, ?3, ?4)");
    for (const auto& [concept_code, amount] : c.balances) {
      s.reset();
      s.bind(1, employee).bind(2, number).bind(3, concept_code);
      bind_amount(s, 4, amount);
      s.step();
    }
  }
  if (c.lib) {
    // The index is made once the rows are in: the same index, in one sort rather than a look-up
    // a row.
    std::string index_sql;
    {
      // The text is copied out and the SELECT ended with this scope before the DROP, since SQLite
      // refuses to drop an index while a statement is still reading.
      Statement index(h, "SELECT sql FROM sqlite_master WHERE type = 'index' AND name = 'LIB_LOAN'");
      if (!index.step()) throw std::runtime_error("the schema has no index LIB_LOAN");
      index_sql = std::string(column_text(index.get(), 0));
    }
    db.exec("DROP INDEX LIB_LOAN");
    Statement s(h,
                "INSERT INTO LIB (EMPLEADO, N_PRESTAMO, FECHA, Valor, Abono, Marca) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    for (const auto& row : *c.lib) {
      s.reset();
      s.bind(1, row.EMPLEADO).bind(2, row.N_PRESTAMO);
      if (row.FECHA)
        s.bind(3, *row.FECHA);
      else
        s.bind_null(3);
      bind_amount(s, 4, row.Valor);
      bind_amount(s, 5, row.Abono);
      s.bind(6, row.Marca);
      s.step();
    }
    db.exec(index_sql.c_str());
  } else {
    // An empty list keeps the table with no rows; no list at all removes it, so a query on LIB
    // fails instead of finding nothing.
    db.exec("DROP TABLE LIB");
  }
  db.exec("COMMIT");
}

}  // namespace cuopr::refhost
