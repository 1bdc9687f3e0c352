/*
 * Checks the rounding of doubles to whole numbers, their conversion to a 32-bit long, and long
 * arithmetic that wraps. Rounding is held both to a fixed table and to round_whole_by_digits, the
 * slower reference for the same result.
 */
#include "deduction/arithmetic.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace cuopr {
namespace {

struct RoundingCase {
  double x;
  double whole;
};

// The rounding table: the decimal value of 15 significant digits is what is rounded.
const RoundingCase kRounding[] = {
    {2.5, 3.0},
    {-2.5, -3.0},
    {15.4, 15.0},
    {0.145 * 100, 15.0},   // 14.499999999999998
    {1.005 * 100, 101.0},  // 100.49999999999999
    {0.49999999999999994, 1.0},
    {99.999999999999972, 100.0},
    {-0.4, -0.0},
    {0.0, 0.0},
    {0.04, 0.0},
    {49.315068493150684, 49.0},
    {999999999999999.5, 1e15},  // 15 digits: 1.00000000000000e+15
    {1e15 + 0.5 * 4, 1e15 + 2},
    {123456789012345.6, 123456789012346.0},
    {-1e20, -1e20},
};

TEST(RoundWhole, Table) {
  for (const auto& c : kRounding) {
    const double r = round_whole(c.x);
    EXPECT_EQ(r, c.whole) << "x = " << c.x;
    // -0.0 == 0.0 holds, so only the sign bit shows that -0.4 rounds to -0.0.
    EXPECT_EQ(std::signbit(r), std::signbit(c.whole)) << "x = " << c.x;
  }
}

// Near every half and away from them, the quick path and the 15 digits agree.
TEST(RoundWhole, QuickPathAgreesWithTheDigits) {
  for (double k = -3000.0; k <= 3000.0; k += 1.0) {
    // For k from 0 up, the two nextafter values are the neighbours just below and just above the
    // half. The product reaches 5.1e12, where 13 digits stand before the point and the half still
    // falls within the 15.
    for (const double x : {k + 0.5, std::nextafter(k + 0.5, 0.0), std::nextafter(k + 0.5, 1e9), k + 0.49999999999999,
                           k + 0.2, k, k * 1.7e9 + 0.5, k / 1000.0}) {
      ASSERT_EQ(round_whole(x), round_whole_by_digits(x)) << x;
    }
  }
}

TEST(RoundWhole, NotFiniteUnchanged) {
  EXPECT_TRUE(std::isnan(round_whole(std::nan(""))));
  EXPECT_EQ(round_whole(HUGE_VAL), HUGE_VAL);
  EXPECT_EQ(round_whole(-HUGE_VAL), -HUGE_VAL);
}

TEST(ToLong, TruncatesAndClamps) {
  EXPECT_EQ(to_long(30.9), 30);
  EXPECT_EQ(to_long(-30.9), -30);
  EXPECT_EQ(to_long(std::nan("")), 0);
  EXPECT_EQ(to_long(1e300), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(to_long(-HUGE_VAL), std::numeric_limits<std::int32_t>::min());
  // Above the largest long, yet truncation alone brings it into range.
  EXPECT_EQ(to_long(2147483647.5), 2147483647);
}

TEST(LongArithmetic, WrapsAsTheHostsLong) {
  EXPECT_EQ(long_add(2147483647, 1), -2147483647 - 1);
  EXPECT_EQ(long_sub(-2147483647 - 1, 1), 2147483647);
  // The product is 2^32, whose low 32 bits are all zero.
  EXPECT_EQ(long_mul(65536, 65536), 0);
}

}  // namespace
}  // namespace cuopr
