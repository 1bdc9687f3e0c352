// Bytes as hex digits, two a byte: lower case in the case format, upper case in SQL blob
// literals; and back.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// The bytes that hex digits (of either case) spell; nothing when the digits are odd in number
// or a pair is no hex byte (its index then in *bad_byte).
inline std::optional<std::string> bytes_of_hex(std::string_view digits, std::size_t* bad_byte = nullptr) {
  if (digits.size() % 2 != 0) return std::nullopt;
  std::string bytes(digits.size() / 2, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    unsigned byte = 0;
    const char* first = digits.data() + 2 * i;
    const auto [end, ec] = std::from_chars(first, first + 2, byte, 16);
    if (ec != std::errc{} || end != first + 2) {
      if (bad_byte != nullptr) *bad_byte = i;
      return std::nullopt;
    }
    bytes[i] = static_cast<char>(byte);
  }
  return bytes;
}

}  // namespace cuopr::refhost
