/*
 * Escapes text for the places in a page where it can stand. Database texts first pass through a
 * readable, unambiguous form and then through the escape of their place: element content, quoted
 * attribute or URL fragment. The JSON functions skip that form and keep the text itself, or its
 * bytes in hex. The append functions add to the caller's string, so a page is built up in one
 * buffer.
 */
#include "refhost/report/html_text.h"

#include <cstdint>

#include "refhost/text/hex_text.h"
#include "refhost/text/invisible_characters.h"
#include "refhost/text/shown_text.h"

namespace cuopr::refhost {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";       // percent-encoding and \uXXXX
constexpr char kLowerHex[] = "0123456789abcdef";  // \xNN, as messages spell bytes

void append_percent_encoded(std::string& out, std::string_view bytes) {
  for (const char c : bytes) {
    // As a signed char, a byte from 0x80 up would shift to a negative index into kHex.
    const auto b = static_cast<unsigned char>(c);
    const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' ||
                       b == '.' || b == '_' || b == '~';
    if (plain) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 0xF]);
    }
  }
}

}  // namespace

std::string shown_code(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t n = utf8_sequence_at(s, i);
    // A bad byte is spelt alone and the scan moves on by one, so a valid sequence right after it
    // is still read whole. A tab comes out as \x09.
    if (n == 0 || c < 0x20 || c == 0x7F) {
      out += "\\x";
      out.push_back(kLowerHex[c >> 4]);
      out.push_back(kLowerHex[c & 0xF]);
      ++i;
      continue;
    }
    if (n > 1 && is_invisible_character(code_point_at(s, i, n))) {
      out += spelt_character(code_point_at(s, i, n));
      i += n;
      continue;
    }
    // Doubling keeps the spellings unambiguous: a text that really holds the four characters \x09
    // is shown as \\x09, a tab as \x09.
    if (c == '\\') out.push_back('\\');
    out.append(s.substr(i, n));
    i += n;
  }
  return out;
}

// Works byte by byte, which is sound for UTF-8 because the bytes of a longer sequence are all 0x80
// or above and match no case here.
void append_html(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out.push_back(c);
    }
  }
}

void append_code_html(std::string& out, std::string_view bytes) { append_html(out, shown_code(bytes)); }

// The page's script compares the decoded fragment with the data-employee and data-loan attributes.
// Those hold the shown form, so the fragment must hold it too.
void append_code_fragment(std::string& out, std::string_view bytes) { append_percent_encoded(out, shown_code(bytes)); }

// Takes the raw bytes and not the shown form, since a respelt name would point to no file.
void append_file_link(std::string& out, std::string_view name) { append_percent_encoded(out, name); }

void append_script_json(std::string& out, std::string_view text) {
  auto unicode = [&](unsigned code) {
    out += "\\u00";
    out.push_back(kHex[(code >> 4) & 0xF]);
    out.push_back(kHex[code & 0xF]);
  };
  out.push_back('"');
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
      unicode(c);
    } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
      // The three bytes E2 80 A8 or E2 80 A9 become one escape; two are skipped here and the loop
      // skips the third.
      out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  out.push_back('"');
}

void append_script_json_text(std::string& out, std::string_view bytes) {
  // A reader tells the two cases apart by type, string or object, and the hex keeps bytes that a
  // JSON string could not carry.
  if (is_utf8(bytes)) {
    append_script_json(out, bytes);
    return;
  }
  out += "{\"hex\":\"";
  out += hex_text(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), HexDigits::lower);
  out += "\"}";
}

}  // namespace cuopr::refhost
