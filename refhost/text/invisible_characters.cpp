#include "refhost/text/invisible_characters.h"

namespace cuopr::refhost {
namespace {

struct Range {
  char32_t first, last;
};

// Sorted. Control characters (Cc) but the ASCII ones (which are bytes spelt \xNN), format
// characters (Cf), separators (Zs but U+0020, Zl, Zp), fillers and selectors that show nothing,
// and the noncharacters of the first plane.
constexpr Range kInvisible[] = {
    {0x0080, 0x00A0},    // C1 controls, no-break space
    {0x00AD, 0x00AD},    // soft hyphen
    {0x034F, 0x034F},    // combining grapheme joiner
    {0x0600, 0x0605},    // Arabic number signs
    {0x061C, 0x061C},    // Arabic letter mark
    {0x06DD, 0x06DD},    // Arabic end of ayah
    {0x070F, 0x070F},    // Syriac abbreviation mark
    {0x0890, 0x0891},    // Arabic pound and piastre marks above
    {0x08E2, 0x08E2},    // Arabic disputed end of ayah
    {0x115F, 0x1160},    // Hangul fillers
    {0x1680, 0x1680},    // Ogham space mark
    {0x17B4, 0x17B5},    // Khmer inherent vowels
    {0x180B, 0x180F},    // Mongolian variation selectors, vowel separator
    {0x2000, 0x200F},    // spaces, zero width space and joiners, left-to-right and right-to-left marks
    {0x2028, 0x202F},    // line and paragraph separators, embeddings and overrides, narrow no-break space
    {0x205F, 0x206F},    // medium mathematical space, word joiner, invisible operators, isolates
    {0x3000, 0x3000},    // ideographic space
    {0x3164, 0x3164},    // Hangul filler
    {0xFDD0, 0xFDEF},    // noncharacters
    {0xFE00, 0xFE0F},    // variation selectors
    {0xFEFF, 0xFEFF},    // zero width no-break space (byte order mark)
    {0xFFA0, 0xFFA0},    // halfwidth Hangul filler
    {0xFFF0, 0xFFFB},    // specials, interlinear annotation
    {0xFFFE, 0xFFFF},    // noncharacters
    {0x110BD, 0x110BD},  // Kaithi number sign
    {0x110CD, 0x110CD},  // Kaithi number sign above
    {0x13430, 0x1343F},  // Egyptian hieroglyph format controls
    {0x1BCA0, 0x1BCA3},  // shorthand format controls
    {0x1D173, 0x1D17A},  // musical symbol format controls
    {0xE0000, 0xE0FFF},  // tags, variation selectors supplement
};

}  // namespace

bool is_invisible_character(char32_t code) {
  if ((code & 0xFFFE) == 0xFFFE) return true;  // U+nFFFE and U+nFFFF of every plane
  for (const Range& r : kInvisible) {
    if (code < r.first) return false;
    if (code <= r.last) return true;
  }
  return false;
}

char32_t code_point_at(std::string_view s, std::size_t i, std::size_t n) {
  const auto byte = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[i + k])); };
  if (n == 1) return byte(0);
  char32_t code = byte(0) & (0xFFu >> (n + 1));
  for (std::size_t k = 1; k < n; ++k) code = (code << 6) | (byte(k) & 0x3F);
  return code;
}

std::string spelt_character(char32_t code) {
  constexpr char kHex[] = "0123456789abcdef";
  const int digits = code > 0xFFFF ? 8 : 4;
  std::string out = code > 0xFFFF ? "\\U" : "\\u";
  for (int d = digits - 1; d >= 0; --d) out.push_back(kHex[(code >> (4 * d)) & 0xF]);
  return out;
}

}  // namespace cuopr::refhost
