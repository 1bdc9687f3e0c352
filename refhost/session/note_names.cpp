#include "refhost/session/note_names.h"

#include <deque>
#include <mutex>
#include <string>
#include <unordered_set>

namespace cuopr::refhost {
namespace {

struct Names {
  std::mutex lock;
  std::deque<std::string> texts;  // a deque: its strings never move as it grows
  std::unordered_set<std::string_view> views;
};

Names& names() {
  static Names* all = new Names;  // never freed: notes may be read until the process ends
  return *all;
}

}  // namespace

std::string_view note_name(std::string_view text) {
  // Each thread remembers what it has found, so that the lock is taken once a text.
  thread_local std::unordered_set<std::string_view> found;
  if (const auto at = found.find(text); at != found.end()) return *at;
  Names& all = names();
  std::string_view kept;
  {
    const std::lock_guard<std::mutex> hold(all.lock);
    if (const auto at = all.views.find(text); at != all.views.end()) {
      kept = *at;
    } else {
      kept = all.texts.emplace_back(text);
      all.views.insert(kept);
    }
  }
  found.insert(kept);
  return kept;
}

}  // namespace cuopr::refhost
