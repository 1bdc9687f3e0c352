// A standard SQL string literal: the text in quotes, each quote inside doubled. The host's
// FNSQLFMT answers with it, and messages name keys and values with it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cuopr::refhost {

// Writes as much of the literal as `capacity` holds (nothing when out is null) and returns
// its whole length.
inline std::uint32_t sql_quote(std::string_view text, char* out, std::uint32_t capacity) {
  std::uint32_t length = 0;
  auto put = [&](char c) {
    if (out != nullptr && length < capacity) out[length] = c;
    ++length;
  };
  put('\'');
  for (const char c : text) {
    if (c == '\'') put('\'');
    put(c);
  }
  put('\'');
  return length;
}

inline std::string sql_quoted(std::string_view text) {
  std::string out(sql_quote(text, nullptr, 0), '\0');
  sql_quote(text, out.data(), static_cast<std::uint32_t>(out.size()));
  return out;
}

}  // namespace cuopr::refhost
