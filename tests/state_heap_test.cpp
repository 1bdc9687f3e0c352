#include "deduction/state_heap.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "deduction/working_state.h"

namespace cuopr {
namespace {

// A block given back comes out again for the next call, in its initial state.
TEST(StateHeap, AReusedBlockStartsAfresh) {
  InterestDetails* first_storage = nullptr;
  {
    StateBlock<InterestDetails> details = take_state_block<InterestDetails>();
    first_storage = details.get();
    details->Dias = 31;
    details->PrcInt = 0.5;
    details->DiasExc = 2;
  }
  StateBlock<InterestDetails> again = take_state_block<InterestDetails>();
  EXPECT_EQ(again.get(), first_storage);
  EXPECT_EQ(again->Dias, 0);
  EXPECT_EQ(again->PrcInt, 0.0);
  EXPECT_EQ(again->DiasExc, 0);

  StateBlock<StatementBuffer> sql = take_state_block<StatementBuffer>();
  sql->length = 12;
  sql->text[0] = 'S';
  sql.reset();
  StateBlock<StatementBuffer> fresh = take_state_block<StatementBuffer>();
  EXPECT_EQ(fresh->length, 0u);
  EXPECT_EQ(fresh->text[0], '\0');
}

// Calls on several threads at once each get a block of their own.
TEST(StateHeap, BlocksTakenAtOnceAreDistinct) {
  std::vector<StateBlock<StatementBuffer>> held;
  for (int i = 0; i < 4; ++i) held.push_back(take_state_block<StatementBuffer>());
  for (std::size_t i = 0; i < held.size(); ++i)
    for (std::size_t j = i + 1; j < held.size(); ++j) EXPECT_NE(held[i].get(), held[j].get());

  std::vector<std::thread> callers;
  for (int t = 0; t < 8; ++t)
    callers.emplace_back([] {
      for (int i = 0; i < 20000; ++i) {
        StateBlock<InterestDetails> d = take_state_block<InterestDetails>();
        ASSERT_EQ(d->Dias, 0);
        d->Dias = i + 1;  // another caller holding the same block would see it
      }
    });
  for (auto& c : callers) c.join();
}

}  // namespace
}  // namespace cuopr
