// The floor of a liquidation on PostgreSQL: the very statements that cuopr-host runs on the
// server for the loans, over libpq and nothing else, in one read-only REPEATABLE READ
// transaction: for each run of loans (a 64th of the payroll, as one process takes them) the
// salary records and balances of its loans in two statements, then for each loan the module's
// statement on LIB as the host runs it (one server-side prepared statement, the two literals
// as parameters), every column of every row read in binary.
//   pg_floor URI
// Prints loans, movement rows and the total of Valor - Abono read, so that the work cannot be
// skipped.
#include <libpq-fe.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Loan {
  std::string employee, number, capital_concept;
};

PGconn* conn = nullptr;

void check(PGresult* r, const char* what) {
  const ExecStatusType s = PQresultStatus(r);
  if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
    std::fprintf(stderr, "%s: %s", what, PQresultErrorMessage(r));
    std::exit(1);
  }
}

void exec(const char* sql) {
  PGresult* r = PQexec(conn, sql);
  check(r, sql);
  PQclear(r);
}

void put_element(std::string& out, const std::string& text) {
  if (!out.empty()) out += ',';
  out += '"';
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

double float8(const char* bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[i]);
  return std::bit_cast<double>(v);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pg_floor URI\n");
    return 2;
  }
  conn = PQconnectdb(argv[1]);
  if (PQstatus(conn) != CONNECTION_OK) {
    std::fprintf(stderr, "cannot connect: %s", PQerrorMessage(conn));
    return 1;
  }
  exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
  std::vector<Loan> loans;
  {
    PGresult* r = PQexec(conn,
                         "SELECT m.EMPLEADO, m.N_PRESTAMO, rtrim(c.CPTO_K, ' ') FROM MSP m JOIN CMP c ON c.CMP = m.CMP "
                         "ORDER BY m.EMPLEADO COLLATE \"C\", m.N_PRESTAMO COLLATE \"C\"");
    check(r, "loans");
    for (int i = 0; i < PQntuples(r); ++i)
      loans.push_back({PQgetvalue(r, i, 0), PQgetvalue(r, i, 1), PQgetvalue(r, i, 2)});
    PQclear(r);
  }

  const auto start = std::chrono::steady_clock::now();
  check(
      PQprepare(conn, "lib", "Select * from LIB  WHERE  LIB.EMPLEADO = $1 AND  LIB.N_PRESTAMO = $2 ORDER BY LIB.FECHA",
                0, nullptr),
      "prepare");
  long rows = 0;
  double total = 0.0;
  const std::size_t run = std::max<std::size_t>(1, loans.size() / 64);
  for (std::size_t first = 0; first < loans.size(); first += run) {
    const std::size_t end = std::min(first + run, loans.size());
    std::string employees, numbers, concepts;
    for (std::size_t i = first; i < end; ++i) {
      put_element(employees, loans[i].employee);
      put_element(numbers, loans[i].number);
      put_element(concepts, loans[i].capital_concept);
    }
    employees = "{" + employees + "}";
    numbers = "{" + numbers + "}";
    concepts = "{" + concepts + "}";
    const char* salary_values[] = {employees.c_str()};
    PGresult* salaries = PQexecParams(conn, "SELECT h.EMPLEADO, h.Base FROM HSL h WHERE h.EMPLEADO = ANY ($1::text[])",
                                      1, nullptr, salary_values, nullptr, nullptr, 1);
    check(salaries, "salaries");
    PQclear(salaries);
    const char* balance_values[] = {employees.c_str(), numbers.c_str(), concepts.c_str()};
    PGresult* balances = PQexecParams(conn,
                                      "SELECT b.EMPLEADO, b.N_PRESTAMO, b.CONCEPTO, b.Saldo FROM BALANCES b "
                                      "JOIN unnest($1::text[], $2::text[], $3::text[]) AS k(e, n, c) "
                                      "ON b.EMPLEADO = k.e AND b.N_PRESTAMO = k.n AND b.CONCEPTO = k.c",
                                      3, nullptr, balance_values, nullptr, nullptr, 1);
    check(balances, "balances");
    PQclear(balances);
    for (std::size_t i = first; i < end; ++i) {
      const char* values[] = {loans[i].employee.c_str(), loans[i].number.c_str()};
      PGresult* r = PQexecPrepared(conn, "lib", 2, values, nullptr, nullptr, 1);
      check(r, "lib");
      const int valor = PQfnumber(r, "valor"), abono = PQfnumber(r, "abono");
      for (int row = 0; row < PQntuples(r); ++row) {
        ++rows;
        // Every column of the row is read, as the host fills the LIB buffer from all of them.
        for (int c = 0; c < PQnfields(r); ++c) (void)PQgetvalue(r, row, c);
        total += float8(PQgetvalue(r, row, valor)) - float8(PQgetvalue(r, row, abono));
      }
      PQclear(r);
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("floor: %zu loans, %ld rows, total %.2f, %.3f s\n", loans.size(), rows, total, seconds);
  PQfinish(conn);
  return 0;
}
