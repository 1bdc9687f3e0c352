// Characters that do not show as themselves: C1 control characters, spaces other than the
// blank, characters of no width and format characters (U+200B, U+FEFF, the soft hyphen), line
// and paragraph separators (U+2028, U+2029), the marks, embeddings, overrides and isolates of
// bidirectional text (U+200E, U+202E, U+2066), variation selectors, tags and noncharacters. A
// message or a page shows each spelt out (\u202e), as it shows a control byte, so that two
// codes that differ never look alike and none can turn a line round.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cuopr::refhost {

bool is_invisible_character(char32_t code);

// The code point of the UTF-8 sequence of n bytes (n from utf8_sequence_at) at s[i].
char32_t code_point_at(std::string_view s, std::size_t i, std::size_t n);

// "\u202e" for a code point of the first plane, "\U000e0001" beyond it (lower-case hex).
std::string spelt_character(char32_t code);

}  // namespace cuopr::refhost
