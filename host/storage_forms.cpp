/*
 * Handles the fields that the inline accessors cannot take in place because the buffer's end cuts
 * them, and every write of dates and fixed text. Numbers and dates pass through a full-width local
 * array, so decoding and encoding see whole values while only the bytes inside the buffer are
 * touched. Texts are worked on in place, over the width that width_inside leaves them.
 */
#include "host/storage_forms.h"

#include <algorithm>
#include <cstring>

namespace cuopr {
namespace {

// Copies the bytes of [offset, offset + width) that lie inside the record; the rest stay zero.
template <std::size_t W>
std::array<std::uint8_t, W> read_bytes(RecordBytes record, std::uint32_t offset) {
  std::array<std::uint8_t, W> out{};
  // Testing offset <= size first keeps the subtraction from wrapping.
  if (record.data != nullptr && offset <= record.size && record.size - offset >= W) {
    std::memcpy(out.data(), record.data + offset, W);
  } else if (record.data != nullptr && offset < record.size) {
    // With size 10, offset 6 and W 8, four bytes are copied and the last four stay zero.
    const std::size_t available = std::min<std::size_t>(W, record.size - offset);
    std::memcpy(out.data(), record.data + offset, available);
  }
  return out;
}

template <std::size_t W>
void write_bytes(RecordBytes record, std::uint32_t offset, const std::array<std::uint8_t, W>& in) {
  if (record.data != nullptr && offset < record.size) {
    const std::size_t available = std::min<std::size_t>(W, record.size - offset);
    std::memcpy(record.data + offset, in.data(), available);
  }
}

// Answers 0 for a missing buffer or an offset at or past its end, so callers return before forming
// a pointer.
std::uint32_t width_inside(RecordBytes record, std::uint32_t offset, std::uint32_t width) {
  if (record.data == nullptr || offset >= record.size) return 0;
  return std::min(width, record.size - offset);
}

}  // namespace

double read_real_cut(RecordBytes record, std::uint32_t offset) {
  return cuopr_get_real(read_bytes<8>(record, offset).data());
}

std::int32_t read_long_cut(RecordBytes record, std::uint32_t offset) {
  return cuopr_get_long(read_bytes<4>(record, offset).data());
}

DateBytes read_date_bytes_cut(RecordBytes record, std::uint32_t offset) { return read_bytes<4>(record, offset); }

// The view points into the record itself, so later writes to the field show through it.
std::string_view read_nul_text_cut(RecordBytes record, std::uint32_t offset, std::uint32_t width) {
  const std::uint32_t inside = width_inside(record, offset, width);
  if (inside == 0) return {};
  const char* start = reinterpret_cast<const char*>(record.data + offset);
  std::size_t length = 0;
  while (length < inside && start[length] != '\0') ++length;
  return {start, length};
}

void write_real_cut(RecordBytes record, std::uint32_t offset, double value) {
  std::array<std::uint8_t, 8> raw;
  cuopr_put_real(raw.data(), value);
  write_bytes(record, offset, raw);
}

void write_long_cut(RecordBytes record, std::uint32_t offset, std::int32_t value) {
  std::array<std::uint8_t, 4> raw;
  cuopr_put_long(raw.data(), value);
  write_bytes(record, offset, raw);
}

void write_date_bytes(RecordBytes record, std::uint32_t offset, const DateBytes& value) {
  write_bytes(record, offset, value);
}

void write_nul_text_cut(RecordBytes record, std::uint32_t offset, std::uint32_t width, std::string_view text) {
  const std::uint32_t inside = width_inside(record, offset, width);
  if (inside == 0) return;
  // width - 1 cannot wrap: a nonzero inside means a nonzero width.
  const std::size_t length = std::min<std::size_t>(text.size(), width - 1);
  const std::size_t copied = std::min<std::size_t>(length, inside);
  if (copied > 0) std::memcpy(record.data + offset, text.data(), copied);
  // The NUL is stored only where its place exists: with width 5 and 3 bytes inside, "ABCD" leaves
  // "ABC" without one, while "AB" gets it at index 2.
  if (length < inside) record.data[offset + length] = 0;
}

void write_fixed_text(RecordBytes record, std::uint32_t offset, std::uint32_t width, std::string_view text) {
  const std::uint32_t inside = width_inside(record, offset, width);
  if (inside == 0) return;
  const std::size_t copied = std::min<std::size_t>(text.size(), inside);
  if (copied > 0) std::memcpy(record.data + offset, text.data(), copied);
  std::memset(record.data + offset + copied, ' ', inside - copied);
}

}  // namespace cuopr
