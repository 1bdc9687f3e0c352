// The random numbers of the demo payroll: std::mt19937, whose sequence the standard fixes,
// mapped to ranges by this code rather than by std::uniform_int_distribution, whose results
// differ between standard libraries. So a seed gives the same payroll everywhere.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <random>

namespace cuopr::refhost {

class DemoRandom {
public:
  explicit DemoRandom(std::uint32_t seed) : engine_(seed) {}

  // A whole number from low to high, both included, every one as likely.
  std::int64_t between(std::int64_t low, std::int64_t high) {
    const std::uint64_t span = static_cast<std::uint64_t>(high - low) + 1;
    // Draws at or above the last whole multiple of the span would favour small remainders.
    const std::uint64_t limit = (std::uint64_t{1} << 32) - ((std::uint64_t{1} << 32) % span);
    for (;;) {
      const std::uint64_t draw = engine_();
      if (draw < limit) return low + static_cast<std::int64_t>(draw % span);
    }
  }

  // True in `percent` cases of 100.
  bool chance(int percent) { return between(1, 100) <= percent; }

  // An index into the weights, each as likely as its weight.
  std::size_t pick(std::initializer_list<int> weights) {
    int total = 0;
    for (const int w : weights) total += w;
    std::int64_t draw = between(1, total);
    std::size_t index = 0;
    for (const int w : weights) {
      if (draw <= w) return index;
      draw -= w;
      ++index;
    }
    return index - 1;
  }

  // An amount in cents from low to high (given in cents), as a REAL of whole cents.
  double cents(std::int64_t low, std::int64_t high) { return static_cast<double>(between(low, high)) / 100.0; }

private:
  std::mt19937 engine_;
};

}  // namespace cuopr::refhost
