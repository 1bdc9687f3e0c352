// A standard SQL string literal: the text in quotes, each quote inside doubled. The host's
// FNSQLFMT answers with it; messages name keys and values with sql_quoted, its shown form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "refhost/text/shown_text.h"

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

// How messages name a key or a value: the literal, or where it is long or holds bytes that
// would not show, the form that sql_text_shown gives.
inline std::string sql_quoted(std::string_view text) { return sql_text_shown(text); }

}  // namespace cuopr::refhost
