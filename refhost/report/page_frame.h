// The frame of a report page: the head with its inline style and a Content-Security-Policy
// that lets the page load nothing from anywhere and run no script but its own (by the
// script's hash), and the end with the script. Every page of a report, the main page and its
// companion pages, is one self-contained file.
#pragma once

#include <string>
#include <string_view>

namespace cuopr::refhost {

// From <!DOCTYPE html> to the opening of <body>; the title is UTF-8 text, escaped here.
std::string page_start(std::string_view title);
// The script and the closing of the page.
std::string page_end();

}  // namespace cuopr::refhost
