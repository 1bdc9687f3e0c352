#include "refhost/run/run_store.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>

#include "refhost/terminal/interrupt.h"
#include "refhost/terminal/voice.h"

namespace cuopr::refhost {
namespace {

// The readers of the data check wait side by side: each wait is said once. The workers say
// theirs too, each line in one write so that lines do not mix.
void say_waiting(const std::string& what) {
  static std::mutex mutex;
  static std::string last;
  const std::lock_guard<std::mutex> hold(mutex);
  if (what == last) return;
  last = what;
  say(what);
}

constexpr std::size_t kCheckLinesShown = 10;

}  // namespace

StoreAddress run_store_address(const RunSource& o) {
  StoreAddress address{.location = o.location, .read_only = !o.commit, .snapshot = {}, .lock_wait = {}};
  address.lock_wait.limit = o.lock_wait;
  address.lock_wait.give_up = [] { return interrupt_signal() != 0; };
  address.lock_wait.waiting = say_waiting;
  return address;
}

std::unique_ptr<Store> open_run_store(const RunSource& o) {
  std::unique_ptr<Store> store = open_store(run_store_address(o));
  for (const auto& repair : store->repairs()) say(repair);
  if (!o.verify) return store;
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::string> faults;
  try {
    faults = store->verify();
  } catch (const StoreLocked&) {
    throw;
  } catch (const StoreGaveUp&) {
    throw;
  } catch (const StoreFailed&) {
    throw;  // the database failed, which the check did not come to
  } catch (const std::runtime_error& e) {
    // The engine cannot check the database as asked.
    say(std::string(e.what()) + "; nothing was liquidated or written");
    return nullptr;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const VerifyWords words = verify_words(o.location);
  const std::string& check = words.check;
  if (faults.empty()) {
    char took[32];
    std::snprintf(took, sizeof took, "%.2f s", seconds);
    say(check + " of " + shown_location(o.location) + " found no fault (" + took + ")");
    return store;
  }
  say(shown_location(o.location) + " fails " + check + "; " + words.damage + ":");
  for (std::size_t i = 0; i < faults.size() && i < kCheckLinesShown; ++i) std::cerr << "  " << faults[i] << '\n';
  if (faults.size() > kCheckLinesShown) std::cerr << "  ... and " << faults.size() - kCheckLinesShown << " more\n";
  say("nothing was liquidated or written");
  return nullptr;
}

}  // namespace cuopr::refhost
