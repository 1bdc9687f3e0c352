/*
 * Checks the whole text first, then appends it bare or quoted, doubling each double quote inside.
 */
#include "refhost/outputs/csv_field.h"

namespace cuopr::refhost {

void append_csv_field(std::string& out, std::string_view text) {
  const bool formula_like = !text.empty() && std::string_view("=+-@\t\r'").find(text.front()) != std::string_view::npos;
  bool quote = formula_like || (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  for (const char c : text) quote = quote || c == ',' || c == '"' || c == '\r' || c == '\n';
  if (!quote) {
    out.append(text);
    return;
  }
  out.push_back('"');
  // Goes inside the quotes and before the text, so =1+1 is written as "'=1+1".
  if (formula_like) out.push_back('\'');
  for (const char c : text) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

}  // namespace cuopr::refhost
