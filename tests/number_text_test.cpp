// The one writer of a REAL as text: the shortest text that reads back, and each output's
// spelling of what is no finite number.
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

TEST(NumberText, ShortestTextThatReadsBack) {
  struct Row {
    double value;
    const char* text;
  } rows[] = {{57.0, "57"}, {0.1, "0.1"}, {-1234.5, "-1234.5"}, {1e21, "1e+21"}, {5e-324, "5e-324"}, {-0.0, "-0"}};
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
