// The amount that can be paid of a REAL at the rounding's edges, from a table of amounts.
#include "refhost/text/minor_units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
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

// The 15 digits of printf, rounded at the minor unit by decimal arithmetic on their text.
std::int64_t by_the_digits(double amount, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.14e", std::fabs(amount));
  std::string digits;
  const char* p = text;
  for (; *p != 'e'; ++p)
    if (*p != '.') digits += *p;
  const int shift = std::atoi(p + 1) - 14 + decimals;
  long long units = 0;
  if (shift >= 0) {
    units = std::stoll(digits);
    for (int i = 0; i < shift; ++i) units *= 10;
  } else if (-shift <= 15) {
    const std::string kept = digits.substr(0, digits.size() - static_cast<std::size_t>(-shift));
    units = (kept.empty() ? 0 : std::stoll(kept)) + (digits[digits.size() - static_cast<std::size_t>(-shift)] >= '5');
  }
  return std::signbit(amount) ? -units : units;
}

// Amounts such as a payroll makes (cents times rates, halves of a cent, their residues), each
// as the digits round it.
TEST(MinorUnits, EveryAmountPaysWhatItsDigitsRoundTo) {
  std::uint64_t state = 12345;
  const auto next = [&] { return state = state * 6364136223846793005ULL + 1442695040888963407ULL; };
  for (int i = 0; i < 100000; ++i) {
    const double cents = static_cast<double>(next() >> 40) / 100.0;
    const double rate = static_cast<double>((next() >> 50) % 4000) / 1000.0;
    const double amounts[] = {cents, cents * rate, cents + 0.005, cents * rate - cents, -cents * 1.1};
    for (const double amount : amounts)
      for (const int decimals : {0, 2, 4})
        ASSERT_EQ(payable_minor_units(amount, decimals), by_the_digits(amount, decimals))
            << amount << " with " << decimals << " decimals";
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
