/*
 * Wraps the routines of the host table for C++ callers. Texts are passed as pointers to local
 * cuopr_text values, valid only until the routine returns.
 */
#include "host/host_routines.h"

#include <algorithm>

namespace cuopr {
namespace {

// Asks for the length with no buffer, then reads into one of that size.
template <typename Reader>
std::string read_whole_text(const cuopr_host_api& host, Reader reader) {
  const std::uint32_t length = reader(host.context, nullptr, 0);
  std::string text(length, '\0');
  const std::uint32_t again = reader(host.context, text.data(), length);
  // The answer may change between the two calls: 10 then 12 keeps 10 characters, 10 then 7 keeps
  // 7.
  text.resize(std::min(length, again));
  return text;
}

}  // namespace

std::string_view LEERVSV(const cuopr_host_api& host, std::string_view name, std::string_view description,
                         std::string_view value_type, std::string_view default_value, std::span<char> out) {
  const cuopr_text n = as_text(name), d = as_text(description), t = as_text(value_type), v = as_text(default_value),
                   empty = as_text({});
  return answered(out, host.leervsv(host.context, &n, &d, &t, &v, &empty, &empty, out.data(), capacity_of(out)));
}

std::string last_error_text(const cuopr_host_api& host) { return read_whole_text(host, host.last_error); }

std::string lib_file_error_text(const cuopr_host_api& host) { return read_whole_text(host, host.lib_file_error); }

bool stop_prompt_ends(const cuopr_host_api& host, std::string_view message) {
  const cuopr_text m = as_text(message);
  // Any answer other than CUOPR_STOP_END counts as going on.
  return host.stop_prompt(host.context, &m) == CUOPR_STOP_END;
}

void clipboard_set(const cuopr_host_api& host, std::string_view text) {
  const cuopr_text t = as_text(text);
  host.clipboard_set(host.context, &t);
}

}  // namespace cuopr
