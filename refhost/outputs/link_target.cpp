/*
 * Follows links hop by hop without needing the last target to exist; 40 hops end a circle of
 * links.
 */
#include "refhost/outputs/link_target.h"

#include <filesystem>

namespace cuopr::refhost {

std::string link_target(const std::string& path) {
  namespace fs = std::filesystem;
  fs::path target = path;
  std::error_code error;
  for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(target, error)); ++hops) {
    const fs::path next = fs::read_symlink(target, error);
    if (error) break;
    // A relative link counts from the folder that holds the link.
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return target.string();
}

}  // namespace cuopr::refhost
