#include "refhost/session/note_names.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <unordered_set>

namespace cuopr::refhost {
namespace {

// A lock of its own: taken once a text and thread, so waiting by spinning costs nothing, and
// it needs no thread library (the Windows test host's runtime has no std::mutex).
struct Names {
  std::atomic_flag lock;
  std::deque<std::string> texts;  // a deque: its strings never move as it grows
  std::unordered_set<std::string_view> views;
};

Names& names() {
  static Names* all = new Names;  // never freed: notes may be read until the process ends
  return *all;
}

std::string_view shared_copy(std::string_view text) {
  Names& all = names();
  std::string_view kept;
  while (all.lock.test_and_set(std::memory_order_acquire)) {
  }
  try {
    if (const auto at = all.views.find(text); at != all.views.end()) {
      kept = *at;
    } else {
      kept = all.texts.emplace_back(text);
      all.views.insert(kept);
    }
  } catch (...) {
    all.lock.clear(std::memory_order_release);
    throw;
  }
  all.lock.clear(std::memory_order_release);
  return kept;
}

}  // namespace

std::string_view note_name(std::string_view text) {
  // The module hands the same few texts from the same places again and again: a text seen
  // lately at the same address is found without hashing it (its bytes still compared, as the
  // place may since hold another text).
  struct Seen {
    const char* data = nullptr;
    std::size_t size = 0;
    std::string_view kept;
  };
  thread_local std::array<Seen, 64> recent;
  Seen& slot = recent[((reinterpret_cast<std::uintptr_t>(text.data()) >> 3) ^ text.size()) % recent.size()];
  if (slot.data == text.data() && slot.size == text.size() &&
      (text.empty() || std::memcmp(slot.kept.data(), text.data(), text.size()) == 0))
    return slot.kept;
  // Each thread remembers what it has found, so that the lock is taken once a text.
  thread_local std::unordered_set<std::string_view> found;
  std::string_view kept;
  if (const auto at = found.find(text); at != found.end()) {
    kept = *at;
  } else {
    kept = shared_copy(text);
    found.insert(kept);
  }
  slot = Seen{text.data(), text.size(), kept};
  return kept;
}

}  // namespace cuopr::refhost
