/*
 * Checks that a TraceLine joins its pieces in call order and stops at its fixed width.
 */
#include "trace/trace_line.h"

#include <string>

#include <gtest/gtest.h>

namespace cuopr {
namespace {

TEST(TraceLine, JoinsPiecesWithNothingBetween) {
  TraceLine line;
  line.text(" MSP:EMPLEADO ").text("E01").text(" LOC:TpCalcInt ").text("N");
  EXPECT_EQ(line.view(), " MSP:EMPLEADO E01 LOC:TpCalcInt N");
  EXPECT_EQ(line.view().size(), 33u);
}

TEST(TraceLine, CutsAtTheRecordsWidth) {
  TraceLine line;
  const std::string long_piece(1490, 'x');
  // 1490 characters, 123456 and 42 make 1498, which leaves room for two of "more".
  line.text(long_piece).real(123456.0).whole(42).text("more");
  EXPECT_EQ(line.view().size(), 1500u);
  EXPECT_EQ(line.view().substr(1490), "12345642mo");
}

}  // namespace
}  // namespace cuopr
