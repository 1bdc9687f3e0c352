// Storage forms of the host's record fields: REAL (8-byte IEEE double), LONG (32-bit signed),
// DATE (day, month, 16-bit year), NUL text of n and fixed text of n, all little-endian.
// Every access is bounded by the buffer that the host handed over: bytes past its end read
// as zeros and are never written, whatever offset a layout names.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cuopr {

// A host record buffer: the calling thread's instance, as the host reported it.
struct RecordBytes {
  std::uint8_t* data = nullptr;
  std::uint32_t size = 0;
};

using DateBytes = std::array<std::uint8_t, 4>;

double read_real(RecordBytes record, std::uint32_t offset);
std::int32_t read_long(RecordBytes record, std::uint32_t offset);
DateBytes read_date_bytes(RecordBytes record, std::uint32_t offset);
// The text up to its NUL, or the whole width when no NUL lies within it.
std::string_view read_nul_text(RecordBytes record, std::uint32_t offset, std::uint32_t width);

void write_real(RecordBytes record, std::uint32_t offset, double value);
void write_long(RecordBytes record, std::uint32_t offset, std::int32_t value);
void write_date_bytes(RecordBytes record, std::uint32_t offset, const DateBytes& value);
// Stores at most width - 1 bytes of the text, then a NUL. Bytes after the NUL stay.
void write_nul_text(RecordBytes record, std::uint32_t offset, std::uint32_t width, std::string_view text);
// Stores exactly width bytes: the text cut to the width, then blanks.
void write_fixed_text(RecordBytes record, std::uint32_t offset, std::uint32_t width, std::string_view text);

// A fixed text of N in the working state: always N characters, blank-filled.
template <std::size_t N>
struct FixedText {
  std::array<char, N> bytes;
  FixedText() { bytes.fill(' '); }
  void store(std::string_view text) {
    bytes.fill(' ');
    text.copy(bytes.data(), N);
  }
  std::string_view view() const { return {bytes.data(), N}; }
};

// A NUL text of N in the working state: at most N - 1 characters.
template <std::size_t N>
struct NulText {
  std::array<char, N> bytes{};
  std::size_t length = 0;
  static constexpr std::size_t capacity = N - 1;
  void store(std::string_view text) {
    length = text.copy(bytes.data(), capacity);
    bytes[length] = '\0';
  }
  std::string_view view() const { return {bytes.data(), length}; }
};

// Text helpers with the host's rules: blank is the space character, clipping removes trailing
// blanks only, upper-casing touches ASCII letters only.
std::string_view clip(std::string_view text);
bool is_blank(std::string_view text);
// True when the text, clipped and upper-cased, is exactly `upper` (which is given upper-case).
bool equals_upper_clipped(std::string_view text, std::string_view upper);
// Comparison ignoring trailing blanks, case counting.
bool equals_clipped(std::string_view text, std::string_view other);

}  // namespace cuopr
