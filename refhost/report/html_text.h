// Texts from the database (employee codes, loan numbers, concept codes) as a report's page
// carries them. Each is first given its shown form: UTF-8 as it stands, each control byte or
// byte that is no part of UTF-8 spelt \xNN, each invisible, format or bidirectional character spelt
// \uNNNN (refhost/text/invisible_characters.h) and a backslash spelt \\, so that two different
// codes never look alike and none can hide in the page; the shown form is then escaped for
// where it goes: element text and quoted attributes, a URL fragment, a JSON string inside a
// script element. Nothing from the database reaches the page any other way.
#pragma once

#include <string>
#include <string_view>

namespace cuopr::refhost {

// The shown form of a database text.
std::string shown_code(std::string_view bytes);

// Appends UTF-8 text for element content or a quoted attribute: & < > " ' as references.
void append_html(std::string& out, std::string_view text);
// Appends the shown form of a database text, escaped as append_html escapes.
void append_code_html(std::string& out, std::string_view bytes);
// Appends the shown form of a database text percent-encoded for a URL fragment (all but
// letters, digits and - . _ ~), which needs no more escaping in a quoted attribute.
void append_code_fragment(std::string& out, std::string_view bytes);
// Appends a file name as a relative link's URL: its bytes percent-encoded (all but letters,
// digits and - . _ ~), so that a name with a '#', a '?' or a space still names the file.
void append_file_link(std::string& out, std::string_view name);
// Appends a JSON string of UTF-8 text that may stand inside a <script> element: besides the
// escapes of JSON, < > & and U+2028, U+2029 as \uXXXX, so that no "</script>" or "<!--" can
// end or change the element.
void append_script_json(std::string& out, std::string_view text);
// Appends a database text as every JSON of the host carries texts, for a <script> element: a
// text that is UTF-8 as a string (append_script_json), one that is not as {"hex": "c930"}.
void append_script_json_text(std::string& out, std::string_view bytes);

}  // namespace cuopr::refhost
