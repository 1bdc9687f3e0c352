#include "host/storage_forms.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace cuopr {
namespace {

TEST(StorageForms, RealAndLongAreLittleEndian) {
  std::vector<std::uint8_t> bytes(16, 0);
  const RecordBytes r{bytes.data(), 16};
  // 1951.0 is 0x409E7C0000000000, so offsets 3 to 7 hold zeros and 8 to 10 hold 7C 9E 40. Neither
  // field is aligned.
  write_real(r, 3, 1951.0);
  write_long(r, 11, -2);
  const std::vector<std::uint8_t> expected = {0, 0, 0, 0, 0, 0, 0, 0, 0x7c, 0x9e, 0x40, 0xfe, 0xff, 0xff, 0xff, 0};
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(read_real(r, 3), 1951.0);
  EXPECT_EQ(read_long(r, 11), -2);
}

TEST(StorageForms, ReadsPastTheBufferAsZerosAndNeverWritesThere) {
  std::vector<std::uint8_t> bytes(12, 0xAB);
  const RecordBytes r{bytes.data(), 10};  // the host says 10 bytes; the last 2 are not its
  // The eight bytes would fill offsets 6 to 13; only 6 to 9 lie inside the buffer.
  write_real(r, 6, 1.0);
  EXPECT_EQ(bytes[10], 0xAB);
  EXPECT_EQ(bytes[11], 0xAB);
  EXPECT_EQ(read_long(r, 100), 0);
  // Offset 9 holds a zero byte of the 1.0 cut off above; had that write been dropped entirely, the
  // 0xAB left there would make this nonzero.
  EXPECT_EQ(read_real(r, 9), 0.0);  // one byte inside the buffer, the rest read as zeros
  write_fixed_text(r, 8, 5, "abcdef");
  EXPECT_EQ(bytes[9], 'b');
  EXPECT_EQ(bytes[10], 0xAB);
  EXPECT_TRUE(read_nul_text(RecordBytes{}, 0, 5).empty());
}

// A NUL text whose field the buffer's end cuts: what fits is written, and nothing past the
// buffer, nor before it, changes; the NUL is written only where it falls inside. Guard bytes
// on both sides of the buffer that the host reported.
TEST(StorageForms, NulTextCutByTheBufferEndWritesNothingPastIt) {
  struct Write {
    const char* text;
    std::vector<std::uint8_t> inside;  // the buffer's last 3 bytes afterwards (the field's first 3)
  };
  const Write writes[] = {{"ABCD", {'A', 'B', 'C'}},  // cut: no room left for its NUL
                          {"ABC", {'A', 'B', 'C'}},   // its NUL would fall just past the end
                          {"AB", {'A', 'B', 0}},      // its NUL falls on the last byte
                          {"A", {'A', 0, 0xCD}},      // the byte after its NUL keeps what it held
                          {"", {0, 0xCD, 0xCD}}};
  for (const auto& w : writes) {
    std::vector<std::uint8_t> bytes(4 + 8 + 4, 0xAB);
    std::fill(bytes.begin() + 4, bytes.begin() + 12, 0xCD);
    const RecordBytes r{bytes.data() + 4, 8};  // guards at 0-3 and 12-15
    write_nul_text(r, 5, 5, w.text);           // a field of 5 at 5: 3 of its bytes inside
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 9, bytes.begin() + 12), w.inside) << w.text;
    for (std::size_t i : {0u, 1u, 2u, 3u, 12u, 13u, 14u, 15u}) EXPECT_EQ(bytes[i], 0xAB) << w.text << " byte " << i;
    for (std::size_t i = 4; i < 9; ++i) EXPECT_EQ(bytes[i], 0xCD) << w.text << " byte " << i;
  }
}

TEST(StorageForms, NulTextWithoutItsNulReadsTheWholeWidthOnly) {
  std::vector<std::uint8_t> bytes = {'A', 'B', 'C', 'D', 'E', 'F'};
  const RecordBytes r{bytes.data(), 6};
  EXPECT_EQ(read_nul_text(r, 0, 4), "ABCD");
  bytes[2] = 0;
  EXPECT_EQ(read_nul_text(r, 0, 4), "AB");
  EXPECT_EQ(read_nul_text(r, 4, 4), "EF");  // cut by the buffer's end
}

TEST(StorageForms, NulTextKeepsTheBytesAfterItsNul) {
  std::vector<std::uint8_t> bytes = {'K', '0', '0', '1', 0, 'x'};
  const RecordBytes r{bytes.data(), 6};
  // Only I, 1 and the NUL are written; the old 1 at offset 3 stays.
  write_nul_text(r, 0, 5, "I1");
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{'I', '1', 0, '1', 0, 'x'}));
  // Width 5 leaves room for four characters and the NUL.
  write_nul_text(r, 0, 5, "LONGER");
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{'L', 'O', 'N', 'G', 0, 'x'}));
}

TEST(StorageForms, WorkingStateTexts) {
  FixedText<4> debug;
  EXPECT_EQ(debug.view(), "    ");
  debug.store("XY");
  EXPECT_EQ(debug.view(), "XY  ");
  debug.store("ABCDEF");
  EXPECT_EQ(debug.view(), "ABCD");
  NulText<5> method;
  method.store("Normal");
  EXPECT_EQ(method.view(), "Norm");
  // A text ends at its first NUL when it is stored, so the bytes after it never count.
  method.store(std::string_view("N\0X", 3));
  // The explicit length 3 carries the NUL into store; a plain literal would already end there.
  EXPECT_EQ(method.view(), "N");
  method.store(std::string_view("\0S", 2));
  EXPECT_TRUE(method.view().empty());
}

TEST(StorageForms, TextRules) {
  EXPECT_TRUE(is_blank(""));
  EXPECT_TRUE(is_blank("   "));
  EXPECT_FALSE(is_blank(" x "));
  EXPECT_EQ(clip(" S  "), " S");
  EXPECT_TRUE(equals_upper_clipped("s   ", "S"));
  // Only trailing blanks are ignored; a leading one counts.
  EXPECT_FALSE(equals_upper_clipped(" S", "S"));
  EXPECT_FALSE(equals_upper_clipped("SI", "S"));
  EXPECT_FALSE(equals_upper_clipped("\xe1", "\xc1"));  // only ASCII letters change case
  EXPECT_TRUE(equals_clipped("J  ", "J"));
  EXPECT_FALSE(equals_clipped("j", "J"));
}

}  // namespace
}  // namespace cuopr
