// A standard SQL string literal: the text in quotes, each quote inside doubled. The host's
// FNSQLFMT answers with it; messages name keys and values with sql_quoted, its shown form.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "refhost/text/shown_text.h"

namespace cuopr::refhost {

// Writes as much of the literal as `capacity` holds (nothing when out is null) and returns
// its whole length. Runs without a quote are copied whole: most texts have none.
inline std::uint32_t sql_quote(std::string_view text, char* out, std::uint32_t capacity) {
  std::uint32_t length = 0;
  auto put_quote = [&] {
    if (out != nullptr && length < capacity) out[length] = '\'';
    ++length;
  };
  auto put_run = [&](std::string_view run) {
    if (out != nullptr && length < capacity)
      std::memcpy(out + length, run.data(), std::min<std::size_t>(run.size(), capacity - length));
    length += static_cast<std::uint32_t>(run.size());
  };
  put_quote();
  for (std::size_t quote = text.find('\''); quote != std::string_view::npos; quote = text.find('\'')) {
    put_run(text.substr(0, quote + 1));
    put_quote();  // doubled
    text.remove_prefix(quote + 1);
  }
  put_run(text);
  put_quote();
  return length;
}

// How messages name a key or a value: the literal, or where it is long or holds bytes that
// would not show, the form that sql_text_shown gives.
inline std::string sql_quoted(std::string_view text) { return sql_text_shown(text); }

}  // namespace cuopr::refhost
