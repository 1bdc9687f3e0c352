// The statement texts whose literals the reference host lifts out, and those it leaves whole.
#include "refhost/text/sql_literals.h"

#include <gtest/gtest.h>

namespace cuopr::refhost {
namespace {

// literals holds the lifted values in the order of their question marks, with doubled quotes made
// single again.
struct LiftCase {
  const char* statement;
  const char* lifted;  // nullptr: left whole
  std::vector<std::string> literals;
};

// 'O''Brien' becomes one ? and the value O'Brien, while the number 5 stays in the text. Dashes
// inside a literal belong to its value; a comment outside one leaves the statement whole.
const LiftCase kCases[] = {
    {"Select * from LIB  WHERE  LIB.EMPLEADO = 'E01' AND  LIB.N_PRESTAMO = 'L-7' ORDER BY LIB.FECHA",
     "Select * from LIB  WHERE  LIB.EMPLEADO = ? AND  LIB.N_PRESTAMO = ? ORDER BY LIB.FECHA",
     {"E01", "L-7"}},
    {"WHERE a = 'O''Brien'", "WHERE a = ?", {"O'Brien"}},
    {"WHERE a = ''''", "WHERE a = ?", {"'"}},
    {"WHERE a = '''; DROP TABLE LIB; --'", "WHERE a = ?", {"'; DROP TABLE LIB; --"}},
    {"WHERE a = 'back\\slash' AND b = '100%'", "WHERE a = ? AND b = ?", {"back\\slash", "100%"}},
    {"WHERE a = '' AND b = 5", "WHERE a = ? AND b = 5", {""}},
    {"WHERE a = 'unterminated", nullptr, {}},
    {"WHERE \"a\" = 'x'", nullptr, {}},
    {"WHERE a = x'00'", nullptr, {}},
    {"WHERE a = ?1", nullptr, {}},
    {"WHERE a = :name", nullptr, {}},
    {"WHERE a = 'x' -- comment", nullptr, {}},
    {"WHERE a = 'x' /* comment */", nullptr, {}},
    {"WHERE a = [b]", nullptr, {}},
};

TEST(SqlLiterals, LiftsStringLiteralsOrLeavesTheTextWhole) {
  for (const auto& c : kCases) {
    const auto lifted = lift_string_literals(c.statement);
    // A statement left whole gives an empty result, so there is no text and no literals to
    // compare.
    if (c.lifted == nullptr) {
      EXPECT_FALSE(lifted) << c.statement;
      continue;
    }
    // This check is fatal because the next lines dereference the result.
    ASSERT_TRUE(lifted) << c.statement;
    EXPECT_EQ(lifted->text, c.lifted);
    EXPECT_EQ(lifted->literals, c.literals) << c.statement;
  }
}

}  // namespace
}  // namespace cuopr::refhost
