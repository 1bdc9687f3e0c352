#include "refhost/outputs/descriptor_path.h"

#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <string_view>

namespace cuopr::refhost {
namespace {

std::optional<int> number_of(std::string_view text) {
  int n = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (error != std::errc() || end != text.data() + text.size() || text.empty() || n < 0) return std::nullopt;
  return n;
}

// The descriptor that the path names as it is written, links not followed.
std::optional<int> named_descriptor(const std::filesystem::path& path) {
  const std::string p = path.lexically_normal().string();
  if (p == "/dev/stdin") return 0;
  if (p == "/dev/stdout") return 1;
  if (p == "/dev/stderr") return 2;
  for (const std::string_view folder : {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/"})
    if (p.starts_with(folder)) return number_of(std::string_view(p).substr(folder.size()));
  const std::string own = "/proc/" + std::to_string(getpid()) + "/fd/";
  if (p.starts_with(own)) return number_of(std::string_view(p).substr(own.size()));
  return std::nullopt;
}

}  // namespace

std::optional<int> descriptor_of_path(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path at = fs::absolute(path, error);
  if (error) return std::nullopt;
  // Each hop of a chain of links: the last one of /dev/stderr leads out of /proc to the file.
  for (int hops = 0; hops < 40; ++hops) {
    if (const auto fd = named_descriptor(at)) return fd;
    if (!fs::is_symlink(fs::symlink_status(at, error))) return std::nullopt;
    const fs::path next = fs::read_symlink(at, error);
    if (error) return std::nullopt;
    at = next.is_absolute() ? next : at.parent_path() / next;
  }
  return std::nullopt;
}

}  // namespace cuopr::refhost
