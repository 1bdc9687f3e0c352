// What identifies a file's contents: its size and SHA-256, read through once. A run records
// them of the module file it loaded, so that a report can tell which module gave the rows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cuopr::refhost {

struct FileDigest {
  std::string path;  // absolute, links followed
  std::uint64_t bytes = 0;
  std::string sha256;  // lower-case hex
};

// Throws std::runtime_error when the file cannot be read. With `contents`, the file's bytes
// are kept there as well.
FileDigest digest_of_file(const std::string& path, std::string* contents = nullptr);

// Of bytes read from the file at the path before (a private copy of it): what they are, not
// what the path holds now. Throws std::runtime_error when the path cannot be found.
FileDigest digest_of_bytes(const std::string& path, std::string_view bytes);

}  // namespace cuopr::refhost
