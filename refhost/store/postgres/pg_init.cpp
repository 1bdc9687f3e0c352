/*
 * Sets up the host's tables in a database, or explains why it did not. Encoding and collation lead
 * to notes for the operator and do not stop the work. Then, inside one transaction, the tables
 * found and the gaps against the schema choose the outcome: no gaps means nothing to do, gaps
 * beside existing tables mean a refusal, and gaps with no table of the schema there mean that it
 * is created.
 */
#include "refhost/store/postgres/pg_init.h"

#include "refhost/store/postgres/pg_connection.h"
#include "refhost/store/postgres/pg_schema.h"
#include "refhost/store/postgres/pg_schema_check.h"
#include "refhost/store/store.h"

namespace cuopr::refhost {

PgInit pg_init_schema(const std::string& uri, const std::vector<std::pair<std::string, std::string>>& settings) {
  PgConnection c(uri, PgSession{std::chrono::milliseconds(10000), {}, {}});
  PgInit out;
  const std::string shown = shown_location(uri);
  // Texts are the host's bytes: SQL_ASCII keeps any bytes but NUL; another encoding keeps
  // only the texts that are valid in it, and the server refuses the others when they are
  // written.
  if (c.server_encoding() != "SQL_ASCII")
    out.notes.push_back("the database's encoding is " + c.server_encoding() + ": it keeps only texts that are valid " +
                        c.server_encoding() +
                        " and refuses others when they are written; SQL_ASCII keeps every byte as it is");
  const PgResult collation = c.query("SELECT datcollate FROM pg_database WHERE datname = current_database()");
  const std::string database_collation = collation.rows() > 0 ? std::string(collation.bytes(0, 0)) : "";
  if (database_collation != "C" && database_collation != "POSIX")
    out.notes.push_back("the database's collation is " + database_collation +
                        "; the schema's text columns are made of the collation C all the same, so that texts "
                        "compare and sort as their bytes");

  c.exec("BEGIN");
  const std::vector<std::string> present = pg_tables_present(c);
  const std::vector<SchemaGap> gaps = pg_schema_gaps(c);
  // This test has to come before the one on present: a complete schema has its tables present too
  // and would otherwise be refused.
  if (gaps.empty()) {
    out.outcome = PgInit::Outcome::already_there;
    out.message = shown + " already holds the host's schema; nothing changed";
    return out;
  }
  // An empty database also has gaps, but no table of the schema, and so gets past this test.
  if (!present.empty()) {
    out.outcome = PgInit::Outcome::refused;
    out.message = shown + " holds tables of the host's schema but not the schema as it is made (" +
                  gaps.front().text() + (gaps.size() > 1 ? "; and more" : "") + "); it is left as it is";
    return out;
  }
  // PostgreSQL creates tables transactionally, so a failure here or in the settings below leaves
  // none of them behind.
  for (const auto& table : schema_tables()) c.exec(pg_table_sql(table));
  for (const auto& [name, value] : settings) {
    PgParams row;
    row.text(name).text(value);
    c.query("INSERT INTO HOST_SETTINGS (NOMBRE, VALOR) VALUES ($1, $2)", row);
  }
  c.commit();
  out.outcome = PgInit::Outcome::created;
  out.message = "created the host's schema in " + shown;
  return out;
}

}  // namespace cuopr::refhost
