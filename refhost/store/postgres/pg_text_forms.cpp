/*
 * Escapes texts and formats amounts for the server to parse, as COPY fields or array literals.
 * Array elements gather in a string without braces, which pg_text_array adds around the finished
 * list.
 */
#include "refhost/store/postgres/pg_text_forms.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "refhost/store/store_load.h"
#include "refhost/text/number_text.h"
#include "refhost/text/sql_quote.h"

namespace cuopr::refhost {

void put_copy_text(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\0':
        // Only the first 64 bytes are quoted, which bounds the message.
        throw CellRefused("the text " + sql_quoted(text.substr(0, 64)) +
                          " holds a NUL byte, which a PostgreSQL text cannot hold");
      default: out += c;
    }
  }
}

std::string pg_amount_text(double value) { return number_text(value, kPostgresSpelling); }

void put_array_element(std::string& elements, std::string_view text) {
  // Even an empty text adds its two quotes, so a non-empty string reliably means that an element
  // came before.
  if (!elements.empty()) elements += ',';
  elements += '"';
  for (const char c : text) {
    // The text a"b becomes "a\"b".
    if (c == '"' || c == '\\') elements += '\\';
    elements += c;
  }
  elements += '"';
}

// Unquoted on purpose: in quotes it would be the text NULL.
void put_array_null(std::string& elements) { elements += elements.empty() ? "NULL" : ",NULL"; }

std::string pg_text_array(const std::vector<std::string_view>& values) {
  std::string elements;
  for (const auto value : values) put_array_element(elements, value);
  return "{" + elements + "}";
}

}  // namespace cuopr::refhost
