/*
 * Rewrites the decimal-comma form into point form, then reads either form with std::from_chars,
 * which follows no locale. has_decimal_comma uses the same form check as parse_decimal_text, so
 * the two agree on which texts are well formed.
 */
#include "refhost/text/decimal_text.h"

#include <charconv>
#include <string>

namespace cuopr::refhost {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "1.234,56" as "1234.56"; false when the text is not of that form.
bool comma_form_as_point_form(std::string_view text, std::string& out) {
  out.clear();
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') out += text[i++];
  const std::size_t whole_begin = i;
  std::size_t group = 0;  // digits since the last point
  bool grouped = false;
  for (; i < text.size() && text[i] != ','; ++i) {
    const char c = text[i];
    if (is_digit(c)) {
      out += c;
      ++group;
    } else if (c == '.') {
      // A point follows one to three digits at first, then exactly three.
      if (group == 0 || group > 3 || (grouped && group != 3)) return false;
      grouped = true;
      group = 0;
    } else {
      return false;
    }
  }
  // The last group has no point after it, so it is checked here: "1.234,5" passes with 3 digits,
  // "1.23,4" fails with 2, and "1234,5" passes ungrouped. An empty text, a lone "-" and ",5" fail
  // too.
  if (i == whole_begin || group == 0 || (grouped && group != 3)) return false;
  if (i == text.size()) return true;
  ++i;  // the comma
  if (i == text.size()) return false;
  out += '.';
  for (; i < text.size(); ++i) {
    if (!is_digit(text[i])) return false;
    out += text[i];
  }
  return true;
}

DecimalTextResult from_point_form(std::string_view text, double& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  if (ec == std::errc::result_out_of_range) return DecimalTextResult::out_of_range;
  // from_chars stops without an error at the first character it cannot use, so "12x" is refused by
  // comparing the end.
  if (ec != std::errc{} || end != text.data() + text.size()) return DecimalTextResult::no_number;
  return DecimalTextResult::number;
}

}  // namespace

DecimalTextResult parse_decimal_text(std::string_view text, bool decimal_comma, double& out) {
  if (!decimal_comma) return from_point_form(text, out);
  std::string point_form;
  if (!comma_form_as_point_form(text, point_form)) return DecimalTextResult::no_number;
  return from_point_form(point_form, out);
}

bool has_decimal_comma(std::string_view text) {
  std::string point_form;
  return text.find(',') != std::string_view::npos && comma_form_as_point_form(text, point_form);
}

}  // namespace cuopr::refhost
