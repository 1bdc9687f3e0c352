// The heap of the working state's two large members. A call takes its blocks when it starts
// and gives them back before it returns; the heap keeps the last block given back of each kind
// for the next call, so that the calls of a liquidation reuse one block each instead of asking
// the C++ heap for 10 KB every time. Taking and giving back are atomic exchanges of the one
// spare: a call on another thread at the same moment finds it empty and allocates its own.
#pragma once

#include <atomic>
#include <memory>
#include <new>

namespace cuopr {

template <typename Block>
class StateHeap {
public:
  // A fresh Block, in its initial state whether its storage is new or reused.
  static Block* take() {
    void* storage = spare_.exchange(nullptr, std::memory_order_acquire);
    if (storage == nullptr) storage = ::operator new(sizeof(Block));
    return ::new (storage) Block();
  }

  static void give_back(Block* block) noexcept {
    block->~Block();
    ::operator delete(spare_.exchange(block, std::memory_order_acq_rel));
  }

private:
  static_assert(alignof(Block) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
  static inline constinit std::atomic<void*> spare_{nullptr};
};

template <typename Block>
struct GiveBackToStateHeap {
  void operator()(Block* block) const noexcept { StateHeap<Block>::give_back(block); }
};

template <typename Block>
using StateBlock = std::unique_ptr<Block, GiveBackToStateHeap<Block>>;

template <typename Block>
StateBlock<Block> take_state_block() {
  return StateBlock<Block>(StateHeap<Block>::take());
}

}  // namespace cuopr
