// A text as a CSV field that a spreadsheet reads as the text it is.
#pragma once

#include <string>
#include <string_view>

namespace cuopr::refhost {

// Quoted when it holds a comma, a quote, a line break or blanks at either end. A text that a
// spreadsheet would take for a formula (its first character '=', '+', '-', '@', a tab or a
// carriage return) is written quoted with a single quote before it, so that it shows as the
// text it is; a text that starts with a single quote gets one more, so that reading one
// leading quote away gives every text back.
void append_csv_field(std::string& out, std::string_view text);

}  // namespace cuopr::refhost
