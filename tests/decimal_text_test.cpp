// Numbers as spreadsheets write them: with a decimal point, or with a decimal comma and points
// between the thousands; what each text reads as, and what is no number of its form.
#include "refhost/text/decimal_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace cuopr::refhost {
namespace {

struct DecimalCase {
  std::string text;
  bool decimal_comma;
  DecimalTextResult result;
  double value;
};

const DecimalCase kCases[] = {
    {"1234.56", false, DecimalTextResult::number, 1234.56},
    {"-0.5", false, DecimalTextResult::number, -0.5},
    {"1e-3", false, DecimalTextResult::number, 0.001},
    {"1,5", false, DecimalTextResult::no_number, 0},
    {"1e999", false, DecimalTextResult::out_of_range, 0},
    {"1.234,56", true, DecimalTextResult::number, 1234.56},
    {"1234,56", true, DecimalTextResult::number, 1234.56},
    {"-0,5", true, DecimalTextResult::number, -0.5},
    {"12.345.678,9", true, DecimalTextResult::number, 12345678.9},
    {"1.000", true, DecimalTextResult::number, 1000},  // points between the thousands
    {"0,1", true, DecimalTextResult::number, 0.1},     // correctly rounded, as "0.1" reads
    {"1.5", true, DecimalTextResult::no_number, 0},    // a point that is no thousands' point
    {"1.23,4", true, DecimalTextResult::no_number, 0},
    {"1234.567,8", true, DecimalTextResult::no_number, 0},
    {".123,4", true, DecimalTextResult::no_number, 0},
    {"1,", true, DecimalTextResult::no_number, 0},
    {",5", true, DecimalTextResult::no_number, 0},
    {"1,2,3", true, DecimalTextResult::no_number, 0},
    {"1e3", true, DecimalTextResult::no_number, 0},
    {" 1,5", true, DecimalTextResult::no_number, 0},
    {"", true, DecimalTextResult::no_number, 0},
    {"-", true, DecimalTextResult::no_number, 0},
};

TEST(DecimalText, ReadsEachFormOrSaysItIsNoNumber) {
  for (const auto& c : kCases) {
    double value = 0.0;
    EXPECT_EQ(parse_decimal_text(c.text, c.decimal_comma, value), c.result) << c.text;
    if (c.result == DecimalTextResult::number) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST(DecimalText, ADecimalCommaIsSeenInAFileOfPoints) {
  EXPECT_TRUE(has_decimal_comma("1,5"));
  EXPECT_TRUE(has_decimal_comma("1.234,56"));
  EXPECT_FALSE(has_decimal_comma("1234"));
  EXPECT_FALSE(has_decimal_comma("1.000"));
  EXPECT_FALSE(has_decimal_comma("a,b"));
}

}  // namespace
}  // namespace cuopr::refhost
