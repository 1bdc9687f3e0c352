// Values of PostgreSQL's binary result format (big-endian): the types that the host's schema
// uses, and the forms that a query of the module may give its columns.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "host/storage_forms.h"

namespace cuopr::refhost {

namespace pg_oid {
inline constexpr unsigned kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kFloat4 = 700, kFloat8 = 701,
                          kBpchar = 1042, kVarchar = 1043, kDate = 1082, kName = 19;
}

inline std::uint64_t pg_big_endian(std::string_view bytes) {
  std::uint64_t value = 0;
  for (const char c : bytes) value = (value << 8) | static_cast<std::uint8_t>(c);
  return value;
}

inline double pg_float8(std::string_view bytes) { return std::bit_cast<double>(pg_big_endian(bytes)); }
inline float pg_float4(std::string_view bytes) {
  return std::bit_cast<float>(static_cast<std::uint32_t>(pg_big_endian(bytes)));
}
inline std::int64_t pg_integer(std::string_view bytes) {
  // Two's complement of the width given.
  const std::uint64_t raw = pg_big_endian(bytes);
  const unsigned bits = static_cast<unsigned>(bytes.size()) * 8;
  if (bits == 0 || bits >= 64) return static_cast<std::int64_t>(raw);
  const std::uint64_t sign = std::uint64_t{1} << (bits - 1);
  return static_cast<std::int64_t>((raw ^ sign) - sign);
}

// A date: days since 2000-01-01, with INT32_MIN and INT32_MAX for -infinity and infinity.
inline std::int32_t pg_date_days(std::string_view bytes) { return static_cast<std::int32_t>(pg_integer(bytes)); }

// The DATE form of a date of the years 1 to 9999 (those that the host's date texts can
// write); nothing for any other.
std::optional<DateBytes> pg_date_bytes(std::int32_t days);

// The date as the server writes it in ISO form: '2024-01-31', '10000-01-01', '0044-03-15 BC',
// 'infinity'.
std::string pg_date_text(std::int32_t days);

// An amount of a column of any numeric type that the binary format gives as a number; nothing
// for another type.
std::optional<double> pg_number(unsigned type, std::string_view bytes);

}  // namespace cuopr::refhost
