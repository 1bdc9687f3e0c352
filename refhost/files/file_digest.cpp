/*
 * Computes a file's SHA-256 and size, either by reading the file in chunks or from bytes that the
 * caller already holds. Both ways resolve the path with realpath first, so a path that does not
 * exist throws even when the bytes are at hand.
 */
#include "refhost/files/file_digest.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "refhost/files/sha256.h"

namespace cuopr::refhost {

FileDigest digest_of_file(const std::string& path, std::string* contents) {
  // Reads errno when it is called, so it must come straight after the call that failed.
  auto failure = [&](const char* what) {
    return std::runtime_error(std::string("cannot ") + what + " " + path + ": " + std::strerror(errno));
  };
  FileDigest digest;
  char* absolute = realpath(path.c_str(), nullptr);
  if (absolute == nullptr) throw failure("find");
  digest.path = absolute;
  std::free(absolute);
  const int fd = open(digest.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw failure("open");
  Sha256 hash;
  std::vector<char> chunk(1 << 16);
  for (;;) {
    const ssize_t got = read(fd, chunk.data(), chunk.size());
    // A signal that interrupts the read before any byte came is no failure; the same read is tried
    // again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // The error is made before close, which may change errno.
      const auto error = failure("read");
      close(fd);
      throw error;
    }
    if (got == 0) break;
    hash.add(std::string_view(chunk.data(), static_cast<std::size_t>(got)));
    // Appended, so what the string held before stays in front; after a failed read it keeps the
    // part read so far.
    if (contents != nullptr) contents->append(chunk.data(), static_cast<std::size_t>(got));
    // Counted from the bytes read, so that the size and the hash tell of the same contents.
    digest.bytes += static_cast<std::uint64_t>(got);
  }
  close(fd);
  digest.sha256 = sha256_hex(hash.finish());
  return digest;
}

FileDigest digest_of_bytes(const std::string& path, std::string_view bytes) {
  FileDigest digest;
  char* absolute = realpath(path.c_str(), nullptr);
  if (absolute == nullptr) throw std::runtime_error("cannot find " + path + ": " + std::strerror(errno));
  digest.path = absolute;
  std::free(absolute);
  Sha256 hash;
  hash.add(bytes);
  digest.sha256 = sha256_hex(hash.finish());
  digest.bytes = bytes.size();
  return digest;
}

}  // namespace cuopr::refhost
