// The amount that can be paid of a REAL at the rounding's edges, from a table of amounts.
#include "refhost/text/minor_units.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace cuopr::refhost {
namespace {

struct Line {
  std::string amount_text;
  int decimals = 0;
  std::string payable;
  int number = 0;
};

std::vector<Line> table() {
  std::ifstream in(CUOPR_MONEY_DATA_DIR "/payable_amounts.txt");
  EXPECT_TRUE(in) << "cannot read the table of amounts";
  std::vector<Line> lines;
  std::string text;
  for (int number = 1; std::getline(in, text); ++number) {
    if (text.empty() || text[0] == '#') continue;
    std::istringstream fields(text);
    Line line;
    line.number = number;
    fields >> line.amount_text >> line.decimals >> line.payable;
    EXPECT_FALSE(fields.fail()) << "line " << number << ": " << text;
    lines.push_back(line);
  }
  return lines;
}

TEST(MinorUnits, EachAmountOfTheTablePaysWhatItSays) {
  const auto lines = table();
  ASSERT_FALSE(lines.empty());
  std::set<std::pair<std::string, int>> stated;
  for (const auto& line : lines) {
    EXPECT_TRUE(stated.insert({line.amount_text, line.decimals}).second)
        << "line " << line.number << " states " << line.amount_text << " again";
    char* end = nullptr;
    const double amount = std::strtod(line.amount_text.c_str(), &end);
    ASSERT_EQ(*end, '\0') << "line " << line.number;
    const auto units = payable_minor_units(amount, line.decimals);
    EXPECT_EQ(units ? minor_units_text(*units, line.decimals) : "none", line.payable)
        << "line " << line.number << ": " << line.amount_text << " with " << line.decimals << " decimals";
  }
}

TEST(MinorUnits, TextsOfWholeNumbersOfMinorUnits) {
  EXPECT_EQ(minor_units_text(0, 2), "0.00");
  EXPECT_EQ(minor_units_text(-7, 2), "-0.07");
  EXPECT_EQ(minor_units_text(12, 0), "12");
  EXPECT_EQ(minor_units_text(INT64_MIN, 2), "-92233720368547758.08");
  EXPECT_EQ(minor_units_text(5, 4), "0.0005");
}

TEST(MinorUnits, DecimalsOutsideTheRangeHaveNoPayableAmount) {
  EXPECT_FALSE(payable_minor_units(1.0, kFewestDecimals - 1));
  EXPECT_FALSE(payable_minor_units(1.0, kMostDecimals + 1));
}

}  // namespace
}  // namespace cuopr::refhost
