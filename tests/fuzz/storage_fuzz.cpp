// Fuzz target: the storage forms, day numbers and dates, the rounding and the value texts on
// arbitrary bytes. What must hold whatever the input: no sanitizer report, reads bounded by
// the buffer, the DATE form and day numbers round-trip, rounding lands on a whole number
// within half a unit of the decimal value, texts fit and read back.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "deduction/arithmetic.h"
#include "host/calendar.h"
#include "host/storage_forms.h"
#include "trace/value_text.h"

namespace {

void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace cuopr;
  FuzzedDataProvider in(data, size);
  const auto width = in.ConsumeIntegralInRange<std::uint32_t>(0, 64);
  const auto offset = in.ConsumeIntegralInRange<std::uint32_t>(0, 80);
  std::vector<std::uint8_t> buffer = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 64));
  const RecordBytes record{buffer.data(), static_cast<std::uint32_t>(buffer.size())};

  const std::string_view text = read_nul_text(record, offset, width);
  check(text.size() <= width, "a NUL text stays within its width");
  std::size_t naive = 0;
  while (offset + naive < buffer.size() && naive < width && buffer[offset + naive] != 0) ++naive;
  check(text.size() == naive, "a NUL text ends at its first NUL or at its width");
  check(text.empty() || (text.data() >= reinterpret_cast<const char*>(buffer.data()) &&
                         text.data() + text.size() <= reinterpret_cast<const char*>(buffer.data() + buffer.size())),
        "a NUL text stays within the buffer");

  const DateBytes date = read_date_bytes(record, offset);
  const std::int32_t day = day_number_from_date(date);
  check(day >= 0 && day <= 23936166, "a DATE field gives a day number of the DATE form");
  if (day > 0) check(date_from_day_number(day) == date, "a valid DATE field round-trips");

  const auto n = in.ConsumeIntegral<std::int32_t>();
  const CivilDate civil = civil_from_day_number(n);
  check(civil.month >= 1 && civil.month <= 12 && civil.day >= 1 && civil.day <= 31, "a civil date is a date");
  check(day_number_from_civil(civil.year, civil.month, civil.day) == n, "day numbers round-trip");
  ValueText date_buffer;
  const std::string_view date_string = date_text(n, date_buffer);
  check(n == 0 ? date_string.empty() : date_string.size() >= 10, "d6. dates are DD.MM.YYYY");

  double x;
  const std::vector<std::uint8_t> raw = in.ConsumeBytes<std::uint8_t>(8);
  std::uint8_t bits[8] = {};
  if (!raw.empty()) std::memcpy(bits, raw.data(), raw.size());
  std::memcpy(&x, bits, sizeof x);
  const double r = round_whole(x);
  if (!std::isfinite(x)) {
    check(std::isnan(x) ? std::isnan(r) : r == x, "what is not finite passes unchanged");
  } else {
    check(r == std::trunc(r), "rounding gives a whole number");
    check(std::fabs(r - x) <= 0.5 + std::fabs(x) * 1e-14, "rounding stays within half a unit");
    check(round_whole(r) == r, "a whole number rounds to itself");
    check(r == round_whole_by_digits(x) && std::signbit(r) == std::signbit(round_whole_by_digits(x)),
          "the quick rounding agrees with the rounding of the 15 digits");
  }
  check(to_long(x) == to_long(std::trunc(std::isnan(x) ? 0.0 : x)), "LONGs truncate");

  ValueText real_buffer;
  const std::string_view real_string = real_text(x, real_buffer);
  check(!real_string.empty() && real_string.size() < real_buffer.size(), "a REAL's text fits");
  // Subnormals carry fewer digits than 15, and the largest REALs print as a text above the range.
  if (std::isfinite(x) && std::fabs(x) > 1e-290 && std::fabs(x) < 1.7976931348623e308) {
    const std::string copy(real_string);
    const double back = std::strtod(copy.c_str(), nullptr);
    check(back == x || std::fabs(back - x) <= std::fabs(x) * 1e-14, "a REAL's text reads back to 15 digits");
  }
  return 0;
}
