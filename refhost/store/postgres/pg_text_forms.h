// Texts in the forms that PostgreSQL reads: fields of COPY's text format (tabs between fields,
// a line feed after each row, NULL as \N, backslash, tab, line feed and carriage return
// escaped), amounts in the shortest form that float8in reads back to the same double (-0 with
// its sign, NaN, Infinity), and elements of array literals.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cuopr::refhost {

// Throws std::runtime_error for a text that holds a NUL byte, which PostgreSQL cannot store.
void put_copy_text(std::string& out, std::string_view text);
std::string pg_amount_text(double value);

// Appends an element, in quotes, to the elements of an array literal ("{" and "}" not
// included); a NULL element is the word NULL.
void put_array_element(std::string& elements, std::string_view text);
void put_array_null(std::string& elements);
// The whole literal of a text array.
std::string pg_text_array(const std::vector<std::string_view>& values);

}  // namespace cuopr::refhost
