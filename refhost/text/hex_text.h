// Bytes as hex digits, two a byte: lower case in the case format, upper case in SQL blob
// literals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace cuopr::refhost {

enum class HexDigits { lower, upper };

inline std::string hex_text(const std::uint8_t* bytes, std::size_t size, HexDigits digits) {
  const char* const kDigits = digits == HexDigits::lower ? "0123456789abcdef" : "0123456789ABCDEF";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 0xF]);
  }
  return out;
}

}  // namespace cuopr::refhost
