// The host's SQL string literals (FNSQLFMT's answer and the names in messages): quotes
// doubled wherever they stand, and as much of the literal as the room holds.
#include "refhost/text/sql_quote.h"

#include <gtest/gtest.h>

#include <string>

namespace cuopr::refhost {
namespace {

struct QuoteCase {
  const char* text;
  const char* literal;
};

const QuoteCase kCases[] = {
    {"", "''"},
    {"E000123", "'E000123'"},
    {"O'Brien", "'O''Brien'"},
    {"'", "''''"},
    {"''", "''''''"},
    {"'; DROP TABLE LIB; --", "'''; DROP TABLE LIB; --'"},
    {"ends'", "'ends'''"},
    {"a'b'c", "'a''b''c'"},
};

TEST(SqlQuote, DoublesEveryQuote) {
  for (const auto& c : kCases) EXPECT_EQ(sql_quoted(c.text), c.literal) << c.text;
}

TEST(SqlQuote, WritesWhatTheRoomHoldsAndGivesTheWholeLength) {
  for (const auto& c : kCases) {
    const std::string literal = c.literal;
    for (std::uint32_t room = 0; room <= literal.size() + 1; ++room) {
      std::string out(literal.size() + 2, '#');
      EXPECT_EQ(sql_quote(c.text, out.data(), room), literal.size()) << c.text << " room " << room;
      const std::size_t written = std::min<std::size_t>(room, literal.size());
      EXPECT_EQ(out.substr(0, written), literal.substr(0, written)) << c.text << " room " << room;
      EXPECT_EQ(out.substr(written), std::string(out.size() - written, '#')) << c.text << " room " << room;
    }
    EXPECT_EQ(sql_quote(c.text, nullptr, 100), literal.size()) << c.text;
  }
}

}  // namespace
}  // namespace cuopr::refhost
