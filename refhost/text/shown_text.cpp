/*
 * Makes arbitrary bytes readable in messages and cuts long ones. The scans step through a text by
 * the lengths that utf8_sequence_at returns, where 0 marks a byte that starts no valid character.
 * SQL text that shows plainly becomes a quoted literal, other text a hex blob with a cast;
 * quoted_text and shown_message escape single characters instead. The limit counts input bytes,
 * not the length of the output, and the full size is appended when something was cut.
 */
#include "refhost/text/shown_text.h"

#include "refhost/text/hex_text.h"
#include "refhost/text/invisible_characters.h"

namespace cuopr::refhost {
namespace {

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

std::string sql_hex(std::string_view bytes) {
  return hex_text(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), HexDigits::upper);
}

// Whether every byte shows as itself: UTF-8 without control bytes or invisible characters.
bool shows_plainly(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = utf8_sequence_at(s, i);
    if (n == 0 || is_control(static_cast<unsigned char>(s[i]))) return false;
    if (n > 1 && is_invisible_character(code_point_at(s, i, n))) return false;
    i += n;
  }
  return true;
}

// The shown part of a plain text: whole characters, at most `most` bytes.
std::string_view shown_part(std::string_view s, std::size_t most) {
  std::size_t end = 0;
  while (end < s.size()) {
    const std::size_t n = utf8_sequence_at(s, end);
    // n is at least 1 here because the caller passes text that shows_plainly accepted; a 0 would
    // keep the loop from advancing.
    if (end + n > most) break;
    end += n;
  }
  return s.substr(0, end);
}

std::string cut_mark(std::size_t shown, std::size_t size) {
  return shown < size ? "... (" + std::to_string(size) + " bytes)" : std::string();
}

// \xNN for a byte that would not show as itself, \uNNNN for an invisible character; the escaped
// characters get a backslash before them.
std::string escaped(std::string_view s, std::size_t most, std::string_view escape_these, std::size_t& used) {
  std::string out;
  std::size_t i = 0;
  while (i < s.size() && i < most) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t n = utf8_sequence_at(s, i);
    if (n == 0 || is_control(c)) {
      // One byte is taken at a time, so a valid character right after a bad byte is still
      // recognised: the bytes C3 41 become "\xc3A".
      out += "\\x" + hex_text(&c, 1, HexDigits::lower);
      ++i;
      continue;
    }
    // A character that would cross the limit is left out whole: with most = 10, a two-byte one at
    // index 9 ends the loop with 9 bytes used.
    if (i + n > most) break;
    if (n > 1) {
      const char32_t code = code_point_at(s, i, n);
      if (is_invisible_character(code)) {
        out += spelt_character(code);
        i += n;
        continue;
      }
    }
    // When the backslash is among the escaped characters, a text that holds the four characters
    // \x07 comes out as \\x07 and differs from the control byte 7.
    if (escape_these.find(static_cast<char>(c)) != std::string_view::npos) out.push_back('\\');
    out.append(s.substr(i, n));
    i += n;
  }
  used = i;
  return out;
}

}  // namespace

std::size_t utf8_sequence_at(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  std::size_t n = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the byte after the lead
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong form
    if (lead == 0xED) high = 0x9F;  // no surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    if (lead == 0xF0) low = 0x90;   // no overlong form
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  // The length is checked before the following bytes are read: a lone C3 at the end of the text
  // gives 0.
  if (i + n > s.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < n; ++k)
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  return n;
}

bool is_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = utf8_sequence_at(bytes, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string sql_text_shown(std::string_view text) {
  // The whole text is tested, so a control byte beyond the cut also selects the hex form, whose
  // cut may fall inside a character.
  if (!shows_plainly(text)) {
    const std::string_view part = text.substr(0, kShownBytes);
    return "CAST(X'" + sql_hex(part) + "' AS TEXT)" + cut_mark(part.size(), text.size());
  }
  const std::string_view part = shown_part(text, kShownBytes);
  std::string out = "'";
  for (const char c : part) {
    if (c == '\'') out.push_back('\'');
    out.push_back(c);
  }
  return out + "'" + cut_mark(part.size(), text.size());
}

std::string sql_blob_shown(std::string_view bytes) {
  const std::string_view part = bytes.substr(0, kShownBytes);
  return "X'" + sql_hex(part) + "'" + cut_mark(part.size(), bytes.size());
}

std::string quoted_text(std::string_view text) {
  std::size_t used = 0;
  std::string out = "\"" + escaped(text, kShownBytes, "\"\\", used) + "\"";
  // cut_mark stands in a later statement because escaped must have set used first.
  return out + cut_mark(used, text.size());
}

std::string shown_message(std::string_view message, std::size_t most) {
  std::size_t used = 0;
  std::string out = escaped(message, most, "", used);
  return out + cut_mark(used, message.size());
}

}  // namespace cuopr::refhost
