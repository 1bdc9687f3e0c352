#include "host/storage_forms.h"

#include <algorithm>
#include <cstring>

namespace cuopr {
namespace {

// Copies the bytes of [offset, offset + width) that lie inside the record; the rest stay zero.
template <std::size_t W> std::array<std::uint8_t, W> read_bytes(RecordBytes record, std::uint32_t offset) {
  std::array<std::uint8_t, W> out{};
  if (record.data != nullptr && offset < record.size) {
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

std::uint32_t width_inside(RecordBytes record, std::uint32_t offset, std::uint32_t width) {
  if (record.data == nullptr || offset >= record.size) return 0;
  return std::min(width, record.size - offset);
}

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

double read_real(RecordBytes record, std::uint32_t offset) {
  const auto raw = read_bytes<8>(record, offset);
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | raw[static_cast<std::size_t>(i)];
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::int32_t read_long(RecordBytes record, std::uint32_t offset) {
  const auto raw = read_bytes<4>(record, offset);
  const std::uint32_t bits = static_cast<std::uint32_t>(raw[0]) | (static_cast<std::uint32_t>(raw[1]) << 8) |
                             (static_cast<std::uint32_t>(raw[2]) << 16) |
                             (static_cast<std::uint32_t>(raw[3]) << 24);
  return static_cast<std::int32_t>(bits);
}

DateBytes read_date_bytes(RecordBytes record, std::uint32_t offset) { return read_bytes<4>(record, offset); }

std::string_view read_nul_text(RecordBytes record, std::uint32_t offset, std::uint32_t width) {
  const std::uint32_t inside = width_inside(record, offset, width);
  if (inside == 0) return {};
  const char* start = reinterpret_cast<const char*>(record.data + offset);
  const void* nul = std::memchr(start, '\0', inside);
  const std::size_t length = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - start) : inside;
  return {start, length};
}

void write_real(RecordBytes record, std::uint32_t offset, double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  std::array<std::uint8_t, 8> raw{};
  for (std::size_t i = 0; i < 8; ++i) raw[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  write_bytes(record, offset, raw);
}

void write_long(RecordBytes record, std::uint32_t offset, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  const std::array<std::uint8_t, 4> raw{static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                                        static_cast<std::uint8_t>(bits >> 16),
                                        static_cast<std::uint8_t>(bits >> 24)};
  write_bytes(record, offset, raw);
}

void write_date_bytes(RecordBytes record, std::uint32_t offset, const DateBytes& value) {
  write_bytes(record, offset, value);
}

void write_nul_text(RecordBytes record, std::uint32_t offset, std::uint32_t width, std::string_view text) {
  const std::uint32_t inside = width_inside(record, offset, width);
  if (inside == 0) return;
  const std::size_t length = std::min<std::size_t>(text.size(), width - 1);
  const std::size_t copied = std::min<std::size_t>(length, inside);
  if (copied > 0) std::memcpy(record.data + offset, text.data(), copied);
  if (length < inside) record.data[offset + length] = 0;
}

void write_fixed_text(RecordBytes record, std::uint32_t offset, std::uint32_t width, std::string_view text) {
  const std::uint32_t inside = width_inside(record, offset, width);
  if (inside == 0) return;
  const std::size_t copied = std::min<std::size_t>(text.size(), inside);
  if (copied > 0) std::memcpy(record.data + offset, text.data(), copied);
  std::memset(record.data + offset + copied, ' ', inside - copied);
}

std::string_view clip(std::string_view text) {
  const auto last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

bool is_blank(std::string_view text) { return clip(text).empty(); }

bool equals_upper_clipped(std::string_view text, std::string_view upper) {
  const std::string_view clipped = clip(text);
  if (clipped.size() != upper.size()) return false;
  for (std::size_t i = 0; i < clipped.size(); ++i)
    if (ascii_upper(clipped[i]) != upper[i]) return false;
  return true;
}

bool equals_clipped(std::string_view text, std::string_view other) { return clip(text) == clip(other); }

}  // namespace cuopr
