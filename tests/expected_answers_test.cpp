// The salary records and balances read for a run of expected loans answer every question as
// its look-up does: expected loans and others, rows that are not there, employees beside the
// range, and tables whose key is not kept unique or whose texts do not compare as bytes.
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "refhost/store/sqlite/sqlite_answers.h"

namespace cuopr::refhost {
namespace {

namespace fs = std::filesystem;

struct Question {
  std::string employee, loan, concept_code;
};

struct Layout {
  const char* name;
  const char* tables;  // HSL and BALANCES
};

const Layout kLayouts[] = {
    {"the schema's keys",
     "CREATE TABLE HSL (EMPLEADO TEXT NOT NULL PRIMARY KEY, Base REAL NOT NULL);"
     "CREATE TABLE BALANCES (EMPLEADO TEXT NOT NULL, N_PRESTAMO TEXT NOT NULL, CONCEPTO TEXT NOT NULL,"
     " Saldo REAL NOT NULL, PRIMARY KEY (EMPLEADO, N_PRESTAMO, CONCEPTO));"},
    {"no unique keys",
     "CREATE TABLE HSL (EMPLEADO TEXT, Base REAL);"
     "CREATE TABLE BALANCES (EMPLEADO TEXT, N_PRESTAMO TEXT, CONCEPTO TEXT, Saldo REAL);"},
    {"keys that ignore case",
     "CREATE TABLE HSL (EMPLEADO TEXT COLLATE NOCASE PRIMARY KEY, Base REAL);"
     "CREATE TABLE BALANCES (EMPLEADO TEXT COLLATE NOCASE, N_PRESTAMO TEXT COLLATE NOCASE, CONCEPTO TEXT,"
     " Saldo REAL, PRIMARY KEY (EMPLEADO, N_PRESTAMO, CONCEPTO));"},
    {"unique keys of another collation",
     "CREATE TABLE HSL (EMPLEADO TEXT, Base REAL); CREATE UNIQUE INDEX H ON HSL (EMPLEADO COLLATE NOCASE);"
     "CREATE TABLE BALANCES (EMPLEADO TEXT, N_PRESTAMO TEXT, CONCEPTO TEXT, Saldo REAL);"
     "CREATE UNIQUE INDEX B ON BALANCES (EMPLEADO COLLATE NOCASE, N_PRESTAMO, CONCEPTO);"},
};

std::string employee_of(int i) {
  char text[16];
  std::snprintf(text, sizeof text, "E%04d", i);
  return text;
}

class ExpectedAnswersTest : public testing::TestWithParam<Layout> {};

TEST_P(ExpectedAnswersTest, AnswersAsTheLookUps) {
  const fs::path path = fs::temp_directory_path() / ("cuopr_expected_" + std::to_string(::getpid()) + ".db");
  fs::remove(path);
  {
    Database db(path.string(), true);
    db.exec(GetParam().tables);
    db.exec("BEGIN");
    Statement salary(db.handle(), "INSERT INTO HSL VALUES (?1, ?2)");
    Statement balance(db.handle(), "INSERT INTO BALANCES VALUES (?1, ?2, ?3, ?4)");
    // 700 employees, one loan each with the capital concept K1; every seventh without a salary
    // record, every eleventh without a balance, every fifth with a second concept's balance.
    for (int i = 0; i < 700; ++i) {
      const std::string e = employee_of(i);
      if (i % 7 != 0) {
        salary.reset();
        salary.bind(1, e).bind(2, 1000.0 + i).step();
      }
      if (i % 11 != 0) {
        balance.reset();
        balance.bind(1, e).bind(2, "L1").bind(3, "K1").bind(4, 50.0 + i).step();
      }
      if (i % 5 == 0) {
        balance.reset();
        balance.bind(1, e).bind(2, "L1").bind(3, "K9").bind(4, 7.0 + i).step();
      }
    }
    // Where the layout lets them in: a second row of one key, a key in another case.
    sqlite3_exec(db.handle(), "INSERT INTO HSL VALUES ('E0003', 1.5)", nullptr, nullptr, nullptr);
    sqlite3_exec(db.handle(), "INSERT INTO HSL VALUES ('e0004', 2.5)", nullptr, nullptr, nullptr);
    sqlite3_exec(db.handle(), "INSERT INTO BALANCES VALUES ('E0003', 'L1', 'K1', 3.5)", nullptr, nullptr, nullptr);
    sqlite3_exec(db.handle(), "INSERT INTO BALANCES VALUES ('e0004', 'l1', 'K1', 4.5)", nullptr, nullptr, nullptr);
    db.exec("COMMIT");
  }
  // Every other employee's loan is expected; the questions ask for those and for the others.
  std::vector<std::string> employees;
  for (int i = 0; i < 700; i += 2) employees.push_back(employee_of(i));
  std::vector<ExpectedLoan> loans;
  for (const auto& e : employees) loans.push_back({e, "L1", "K1"});
  std::vector<Question> questions;
  for (int i = 0; i < 700; ++i) {
    questions.push_back({employee_of(i), "L1", "K1"});
    if (i % 3 == 0) questions.push_back({employee_of(i), "L1", "K9"});
    if (i % 13 == 0) questions.push_back({employee_of(i), "L2", "K1"});
  }
  questions.push_back({"e0004", "l1", "K1"});
  questions.push_back({"E0004 ", "L1", "K1"});
  questions.push_back({"", "", ""});

  Database expecting_db(path.string(), false, true);
  Database asking_db(path.string(), false, true);
  SqliteAnswers expecting(expecting_db.handle());
  SqliteAnswers asking(asking_db.handle());
  expecting.expect_loans(loans);
  for (const auto& q : questions) {
    SCOPED_TRACE(GetParam().name + std::string(": ") + q.employee + "/" + q.loan + "/" + q.concept_code);
    EXPECT_EQ(expecting.salary_base(q.employee), asking.salary_base(q.employee));
    EXPECT_EQ(expecting.balance(q.employee, q.loan, q.concept_code),
              asking.balance(q.employee, q.loan, q.concept_code));
  }
  fs::remove(path);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ExpectedAnswersTest, testing::ValuesIn(kLayouts));

}  // namespace
}  // namespace cuopr::refhost
