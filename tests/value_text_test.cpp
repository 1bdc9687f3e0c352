/*
 * Checks the texts of reals, longs and dates in trace lines, including infinities, signed zero,
 * the smallest long and the empty date.
 */
#include "trace/value_text.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "host/calendar.h"

namespace cuopr {
namespace {

// Copies the text out, because the view may point into b, which ends with this call.
std::string real(double x) {
  ValueText b;
  return std::string(real_text(x, b));
}

TEST(ValueText, RealsAsPercent15g) {
  EXPECT_EQ(real(100.0), "100");
  EXPECT_EQ(real(0.009999999999999998), "0.01");
  EXPECT_EQ(real(2.0 / 3.0), "0.666666666666667");
  EXPECT_EQ(real(1e-7), "1e-07");
  EXPECT_EQ(real(-30.0), "-30");
  EXPECT_EQ(real(HUGE_VAL), "inf");
  EXPECT_EQ(real(-HUGE_VAL), "-inf");
  EXPECT_EQ(real(std::nan("")), "nan");
  // The sign of a NaN is dropped, while the one of -0.0 below is kept.
  EXPECT_EQ(real(-std::nan("")), "nan");
  EXPECT_EQ(real(-0.0), "-0");
  EXPECT_EQ(real(1e20), "1e+20");
  EXPECT_EQ(real(123456789012345678.0), "1.23456789012346e+17");
  EXPECT_EQ(real(-1.7976931348623157e308), "-1.79769313486232e+308");
  EXPECT_EQ(real(0.00986301369863014), "0.00986301369863014");
}

TEST(ValueText, Longs) {
  ValueText b;
  // Written as a difference because 2147483648 does not fit a 32-bit int.
  EXPECT_EQ(long_text(-2147483647 - 1, b), "-2147483648");
  EXPECT_EQ(long_text(30, b), "30");
}

TEST(ValueText, DatesWithPictureD6) {
  ValueText b;
  EXPECT_EQ(date_text(day_number_from_civil(2023, 3, 15), b), "15.03.2023");
  EXPECT_EQ(date_text(day_number_from_civil(987, 2, 1), b), "01.02.0987");
  EXPECT_EQ(date_text(day_number_from_civil(65535, 12, 31), b), "31.12.65535");
  // Day number 0 stands for no date.
  EXPECT_EQ(date_text(0, b), "");
}

}  // namespace
}  // namespace cuopr
