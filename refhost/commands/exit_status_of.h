// The exit status of a command that a failure ended: the one table from each kind of failure
// to its status (exit_status.h), for every command. A command says its own message first; a
// signal (Interrupted, StoreGaveUp) ends the program by that signal instead and has no status.
#pragma once

#include <exception>
#include <string>

namespace cuopr::refhost {

int exit_status_of(std::exception_ptr failure);

// What the failure says of itself: its what(), or "unknown failure" for what is no exception.
std::string message_of(std::exception_ptr failure);

// Whether the failure is a `Failure`.
template <class Failure>
bool is_failure(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const Failure&) {
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace cuopr::refhost
