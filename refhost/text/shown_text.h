// How messages show a value that came from outside (a code of the database, a case's text, a
// command-line argument, a path): never more than its first kShownBytes bytes, with its
// length after it when it was cut, and with every byte that would not show as itself (a NUL,
// a line break or other control byte, a byte that is no part of UTF-8, a character that shows
// nothing or turns text round: refhost/text/invisible_characters.h) spelt out, so that
// two values that differ never look the same and none can break a message's line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cuopr::refhost {

inline constexpr std::size_t kShownBytes = 64;

// Whether the bytes are UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool is_utf8(std::string_view bytes);
// The length of the UTF-8 sequence that starts at s[i], or 0 when none starts there.
std::size_t utf8_sequence_at(std::string_view s, std::size_t i);

// "'E01'" as SQL writes a text (a quote inside doubled); a text with a control byte, a byte
// that is no UTF-8 or an invisible character as CAST(X'4500' AS TEXT) (hex in capitals),
// which SQL reads back as the same bytes. Cut: "'E0000...'... (1048576 bytes)".
std::string sql_text_shown(std::string_view text);
// X'00ff', cut in the same way.
std::string sql_blob_shown(std::string_view bytes);

// "\"E01\"" between double quotes, with \" and \\ for a quote and a backslash, \xNN for a
// control byte or a byte that is no UTF-8 and \uNNNN for an invisible character; cut in the
// same way.
std::string quoted_text(std::string_view text);

// A whole message of another's (a library's): its control bytes and bytes that are no UTF-8
// as \xNN, its invisible characters as \uNNNN, and at most `most` bytes of it.
std::string shown_message(std::string_view message, std::size_t most = 16 * kShownBytes);

}  // namespace cuopr::refhost
