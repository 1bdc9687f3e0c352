/*
 * Checks the conversions between day numbers, civil dates and the four-byte DATE form. Day 1 is 1
 * January of year 1, and 0 doubles as the answer for bytes that are no valid date. Fixed points
 * pin the scale, and the sweep then proves that the days between them follow one another without a
 * gap.
 */
#include "host/calendar.h"

#include <gtest/gtest.h>

namespace cuopr {
namespace {

// The year is stored low byte first: 2023 is 0x07E7, so the bytes are E7 and 07.
DateBytes date(unsigned d, unsigned m, unsigned y) {
  return {static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(y & 0xFF),
          static_cast<std::uint8_t>(y >> 8)};
}

TEST(Calendar, FixedPoints) {
  EXPECT_EQ(day_number_from_date(date(1, 1, 1)), 1);
  EXPECT_EQ(day_number_from_date(date(1, 1, 2000)), 730120);
  EXPECT_EQ(day_number_from_date(date(31, 12, 65535)), 23936166);
  // Civil dates go on below day 1, so day 0 is a real date here, although the DATE form uses it
  // for no date.
  const CivilDate zero = civil_from_day_number(0);
  EXPECT_EQ(zero.year, 0);
  EXPECT_EQ(zero.month, 12u);
  EXPECT_EQ(zero.day, 31u);
  EXPECT_EQ(days_of_year(2024), 366);
  EXPECT_EQ(days_of_year(2023), 365);
  EXPECT_EQ(days_of_year(1900), 365);
  EXPECT_EQ(days_of_year(2000), 366);
  // Year 0 exists and is a leap year, as a multiple of 400; -100 is a multiple of 100 only and is
  // not.
  EXPECT_EQ(days_of_year(0), 366);
  EXPECT_EQ(days_of_year(-100), 365);
  EXPECT_EQ(days_of_year(-400), 366);
  for (std::int64_t y = -800; y <= 65535; ++y)
    ASSERT_EQ(days_of_year(y), day_number_from_civil(y, 12, 31) - day_number_from_civil(y, 1, 1) + 1) << y;
}

TEST(Calendar, BytesOfNoValidDateGiveNoDate) {
  EXPECT_EQ(day_number_from_date(date(0, 0, 0)), 0);
  EXPECT_EQ(day_number_from_date(date(29, 2, 2023)), 0);
  EXPECT_EQ(day_number_from_date(date(31, 4, 2023)), 0);
  EXPECT_EQ(day_number_from_date(date(1, 13, 2023)), 0);
  EXPECT_EQ(day_number_from_date(date(0, 1, 2023)), 0);
  EXPECT_EQ(day_number_from_date(date(1, 1, 0)), 0);
  EXPECT_EQ(day_number_from_date(date(255, 255, 65535)), 0);
  EXPECT_EQ(day_number_from_date(date(29, 2, 2024)), day_number_from_date(date(28, 2, 2024)) + 1);
}

TEST(Calendar, DayNumbersOutsideTheDateFormGiveNoDate) {
  EXPECT_EQ(date_from_day_number(0), date(0, 0, 0));
  EXPECT_EQ(date_from_day_number(-5), date(0, 0, 0));
  // One past 31 December 65535, the last day whose year fits in two bytes.
  EXPECT_EQ(date_from_day_number(23936167), date(0, 0, 0));
  EXPECT_EQ(date_from_day_number(23936166), date(31, 12, 65535));
}

// Every day from 1 January of year 1 to 31 December 65535: consecutive day numbers, and
// the DATE form round trip; the days 29 to 31 that a month lacks give no date.
TEST(Calendar, SweepOfEveryDate) {
  // Advances on valid dates only, so a skipped or repeated day number fails at the first date it
  // touches.
  std::int64_t expected = 1;
  for (unsigned y = 1; y <= 65535; ++y) {
    for (unsigned m = 1; m <= 12; ++m) {
      for (unsigned d = 1; d <= 31; ++d) {
        const DateBytes bytes = date(d, m, y);
        if (!is_valid_civil(y, m, d)) {
          ASSERT_EQ(day_number_from_date(bytes), 0) << d << "." << m << "." << y;
          continue;
        }
        const std::int32_t n = day_number_from_date(bytes);
        ASSERT_EQ(n, expected) << d << "." << m << "." << y;
        ASSERT_EQ(date_from_day_number(n), bytes);
        ++expected;
      }
    }
  }
}

TEST(Calendar, CivilDatesFarOutsideTheDateForm) {
  // The ends of the 32-bit range, and -146097, the days of one 400-year cycle (400 * 365 + 97).
  for (const std::int64_t n : {-2147483648LL, -1000000LL, -146097LL, -1LL, 2147483647LL}) {
    const CivilDate c = civil_from_day_number(n);
    EXPECT_EQ(day_number_from_civil(c.year, c.month, c.day), n);
  }
}

}  // namespace
}  // namespace cuopr
