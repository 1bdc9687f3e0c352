// Storage forms of the host's record fields: REAL (8-byte IEEE double), LONG (32-bit signed),
// DATE (day, month, 16-bit year), NUL text of n and fixed text of n, all little-endian, with
// the byte order of cuopr/records.h. Every access is bounded by the buffer that the host
// handed over: bytes past its end read as zeros and are never written, whatever offset a
// layout names (a call checks the sizes first; this is for a host that changes its buffers
// during a call).
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "cuopr/records.h"

namespace cuopr {

// A host record buffer: the calling thread's instance, as the host reported it. A missing
// buffer has no data and a size of 0 (RecordBytes{}). Left without initializers, so that the
// records of a call are written once, by their look-ups.
struct RecordBytes {
  std::uint8_t* data;
  std::uint32_t size;
};

using DateBytes = std::array<std::uint8_t, 4>;

// True when [offset, offset + width) lies wholly inside the buffer: the usual case, read and
// written in place. A field that is cut by the buffer's end takes the slow path.
inline bool field_inside(RecordBytes record, std::uint32_t offset, std::uint32_t width) {
  return static_cast<std::uint64_t>(offset) + width <= record.size && width > 0;
}

double read_real_cut(RecordBytes record, std::uint32_t offset);
std::int32_t read_long_cut(RecordBytes record, std::uint32_t offset);
DateBytes read_date_bytes_cut(RecordBytes record, std::uint32_t offset);
std::string_view read_nul_text_cut(RecordBytes record, std::uint32_t offset, std::uint32_t width);
void write_real_cut(RecordBytes record, std::uint32_t offset, double value);
void write_long_cut(RecordBytes record, std::uint32_t offset, std::int32_t value);

inline constexpr bool kLittleEndian = std::endian::native == std::endian::little;

inline double read_real(RecordBytes record, std::uint32_t offset) {
  if (field_inside(record, offset, 8)) return cuopr_get_real(record.data + offset);
  return read_real_cut(record, offset);
}

inline std::int32_t read_long(RecordBytes record, std::uint32_t offset) {
  if (field_inside(record, offset, 4)) return cuopr_get_long(record.data + offset);
  return read_long_cut(record, offset);
}

inline DateBytes read_date_bytes(RecordBytes record, std::uint32_t offset) {
  if (field_inside(record, offset, 4)) {
    DateBytes value;
    std::memcpy(value.data(), record.data + offset, value.size());
    return value;
  }
  return read_date_bytes_cut(record, offset);
}

// Bytes before the first NUL of p[0, width), or width when there is none. Eight bytes at a
// time on little-endian machines: the lowest byte that the zero-byte test flags is always the
// first NUL, whatever it flags above it. Kept inline rather than std::memchr, whose call for
// fields of 5 to 57 bytes cost some 210 more instructions a call of the module on the class
// "A" path (about 11 %) and 470 more with 20 movements.
inline std::size_t nul_length(const char* p, std::size_t width) {
  std::size_t n = 0;
  if constexpr (kLittleEndian) {
    for (; n + 8 <= width; n += 8) {
      std::uint64_t word;
      std::memcpy(&word, p + n, sizeof word);
      const std::uint64_t zeros = (word - 0x0101010101010101u) & ~word & 0x8080808080808080u;
      if (zeros != 0) return n + static_cast<std::size_t>(std::countr_zero(zeros) / 8);
    }
    if (n + 4 <= width) {
      std::uint32_t word;
      std::memcpy(&word, p + n, sizeof word);
      const std::uint32_t zeros = (word - 0x01010101u) & ~word & 0x80808080u;
      if (zeros != 0) return n + static_cast<std::size_t>(std::countr_zero(zeros) / 8);
      n += 4;
    }
  }
  while (n < width && p[n] != '\0') ++n;
  return n;
}

// The text up to its NUL, or the whole width when no NUL lies within it.
inline std::string_view read_nul_text(RecordBytes record, std::uint32_t offset, std::uint32_t width) {
  if (!field_inside(record, offset, width)) return read_nul_text_cut(record, offset, width);
  const char* start = reinterpret_cast<const char*>(record.data + offset);
  return {start, nul_length(start, width)};
}

inline void write_real(RecordBytes record, std::uint32_t offset, double value) {
  if (field_inside(record, offset, 8)) {
    cuopr_put_real(record.data + offset, value);
    return;
  }
  write_real_cut(record, offset, value);
}

inline void write_long(RecordBytes record, std::uint32_t offset, std::int32_t value) {
  if (field_inside(record, offset, 4)) {
    cuopr_put_long(record.data + offset, value);
    return;
  }
  write_long_cut(record, offset, value);
}

void write_date_bytes(RecordBytes record, std::uint32_t offset, const DateBytes& value);
void write_nul_text_cut(RecordBytes record, std::uint32_t offset, std::uint32_t width, std::string_view text);

// Stores at most width - 1 bytes of the text, then a NUL. Bytes after the NUL stay.
inline void write_nul_text(RecordBytes record, std::uint32_t offset, std::uint32_t width, std::string_view text) {
  if (width == 0 || !field_inside(record, offset, width)) return write_nul_text_cut(record, offset, width, text);
  const std::size_t length = text.size() < width - 1 ? text.size() : width - 1;
  char* field = reinterpret_cast<char*>(record.data + offset);
  for (std::size_t i = 0; i < length; ++i) field[i] = text[i];
  field[length] = '\0';
}

// Stores exactly width bytes: the text cut to the width, then blanks.
void write_fixed_text(RecordBytes record, std::uint32_t offset, std::uint32_t width, std::string_view text);

inline char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// A fixed text of N in the working state: always N characters, blank-filled.
template <std::size_t N>
struct FixedText {
  static constexpr std::array<char, N> kBlanks = [] {
    std::array<char, N> blanks{};
    blanks.fill(' ');
    return blanks;
  }();

  std::array<char, N> bytes = kBlanks;
  void store(std::string_view text) {
    bytes = kBlanks;
    const std::size_t length = text.size() < N ? text.size() : N;
    for (std::size_t i = 0; i < length; ++i) bytes[i] = text[i];
  }
  std::string_view view() const { return {bytes.data(), N}; }
  bool blank() const { return std::memcmp(bytes.data(), kBlanks.data(), N) == 0; }
  // True when the text, clipped and upper-cased, is exactly `upper` (given upper-case).
  bool equals_upper_clipped(std::string_view upper) const {
    if (upper.size() > N) return false;
    for (std::size_t i = 0; i < upper.size(); ++i)
      if (ascii_upper(bytes[i]) != upper[i]) return false;
    for (std::size_t i = upper.size(); i < N; ++i)
      if (bytes[i] != ' ') return false;
    return true;
  }
};

// A NUL text of N in the working state: at most N - 1 characters.
template <std::size_t N>
struct NulText {
  std::array<char, N> bytes{};
  std::size_t length = 0;
  static constexpr std::size_t capacity = N - 1;
  // The text ends at its first NUL, as in any NUL text: bytes after it do not count.
  void store(std::string_view text) {
    const std::size_t limit = text.size() < capacity ? text.size() : capacity;
    length = 0;
    while (length < limit && text[length] != '\0') {
      bytes[length] = text[length];
      ++length;
    }
    bytes[length] = '\0';
  }
  std::string_view view() const { return {bytes.data(), length}; }
};

// Text helpers with the host's rules: blank is the space character, clipping removes trailing
// blanks only, upper-casing touches ASCII letters only.
inline std::string_view clip(std::string_view text) {
  std::size_t length = text.size();
  while (length > 0 && text[length - 1] == ' ') --length;
  return text.substr(0, length);
}

inline bool is_blank(std::string_view text) {
  for (const char c : text)
    if (c != ' ') return false;
  return true;
}

// True when the text, clipped and upper-cased, is exactly `upper` (which is given upper-case).
inline bool equals_upper_clipped(std::string_view text, std::string_view upper) {
  const std::string_view clipped = clip(text);
  if (clipped.size() != upper.size()) return false;
  for (std::size_t i = 0; i < clipped.size(); ++i)
    if (ascii_upper(clipped[i]) != upper[i]) return false;
  return true;
}

// Comparison ignoring trailing blanks, case counting.
inline bool equals_clipped(std::string_view text, std::string_view other) { return clip(text) == clip(other); }

}  // namespace cuopr
