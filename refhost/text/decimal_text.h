// Numbers as a spreadsheet's CSV file writes them: with a decimal point ("1234.56", "-0.5",
// "1e-3", as C++ reads a double), or with a decimal comma and points between the thousands
// ("1.234,56", "1234,56", "-0,5", "1.000"), as spreadsheets write them where the comma is
// the decimal mark. Either is read correctly rounded, from the digits as written.
#pragma once

#include <string_view>

namespace cuopr::refhost {

enum class DecimalTextResult {
  number,        // `out` holds it (which may be no finite number: "inf", "nan")
  no_number,     // not a number of the form asked for
  out_of_range,  // a number too large for a double
};

// The whole text as a number; with decimal_comma, of the second form only. Digits of the
// thousands, when grouped, are grouped by three.
DecimalTextResult parse_decimal_text(std::string_view text, bool decimal_comma, double& out);

// Whether the text is a number of the second form that holds a decimal comma ("12,5"): what
// a file of the first form cannot mean.
bool has_decimal_comma(std::string_view text);

}  // namespace cuopr::refhost
