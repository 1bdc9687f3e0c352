// SHA-256 (FIPS 180-4), fed in pieces: the digest that identifies the module file a run used,
// and the hash by which a report's page lets its own inline script run and nothing else.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cuopr::refhost {

class Sha256 {
public:
  Sha256();
  void add(std::string_view bytes);
  // The digest of everything added; the object is spent afterwards.
  std::array<std::uint8_t, 32> finish();

private:
  void block(const std::uint8_t* data);

  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> pending_{};
  std::size_t pending_size_ = 0;
  std::uint64_t total_bytes_ = 0;
};

std::array<std::uint8_t, 32> sha256(std::string_view bytes);
// Lower-case hex, 64 digits.
std::string sha256_hex(const std::array<std::uint8_t, 32>& digest);
// Standard base64 with padding, as a Content-Security-Policy hash source takes it.
std::string base64(const std::uint8_t* bytes, std::size_t size);

}  // namespace cuopr::refhost
