// The one writer of a REAL as text: whole numbers as digits, others the shortest text that
// reads back, and each output's spelling of what is no finite number.
#include "refhost/text/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace cuopr::refhost {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// Whole numbers below 2^53 as their digits; every other value as the shortest text that reads
// back, whole ones past 2^53 too (the digits of 1e+300 would name 301 places the double has not).
TEST(NumberText, WholeNumbersAsDigitsOthersShortestAndEachReadsBack) {
  struct Row {
    double value;
    const char* text;
  } rows[] = {{57.0, "57"},
              {0.1, "0.1"},
              {-1234.5, "-1234.5"},
              {100000.0, "100000"},
              {-100000.0, "-100000"},
              {1e15, "1000000000000000"},
              {9007199254740991.0, "9007199254740991"},
              {9007199254740992.0, "9007199254740992"},
              {9007199254740994.0, "9007199254740994"},
              {1e17, "1e+17"},
              {1e21, "1e+21"},
              {1e300, "1e+300"},
              {0.0001, "1e-04"},
              {1e-05, "1e-05"},
              {123456.5, "123456.5"},
              {5e-324, "5e-324"},
              {-0.0, "-0"}};
  for (const auto& r : rows) {
    EXPECT_EQ(number_text(r.value, kRowSpelling), r.text);
    EXPECT_EQ(std::strtod(number_text(r.value, kRowSpelling).c_str(), nullptr), r.value);
  }
}

TEST(NumberText, EachOutputSpellsNonFiniteValuesItsWay) {
  struct Row {
    const NonFiniteSpelling& spelling;
    const char *nan, *inf, *minus_inf;
  } rows[] = {{kRowSpelling, "nan", "inf", "-inf"},
              {kMessageSpelling, "NaN", "Inf", "-Inf"},
              {kPostgresSpelling, "NaN", "Infinity", "-Infinity"}};
  for (const auto& r : rows) {
    EXPECT_EQ(number_text(kNan, r.spelling), r.nan);
    EXPECT_EQ(number_text(-kNan, r.spelling), r.nan);  // no "-nan"
    EXPECT_EQ(number_text(kInf, r.spelling), r.inf);
    EXPECT_EQ(number_text(-kInf, r.spelling), r.minus_inf);
  }
}

TEST(NumberText, JsonNumbersAreStringsWhereNotFinite) {
  std::string out;
  for (double v : {1.5, kInf, -kInf, kNan}) {
    append_json_number(out, v);
    out += ',';
  }
  EXPECT_EQ(out, R"(1.5,"inf","-inf","nan",)");
}

}  // namespace
}  // namespace cuopr::refhost
