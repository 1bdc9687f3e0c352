// A trace line being put together: labels and rendered values joined with nothing between
// them. It holds at most the 1500 characters that a trace record keeps; the rest is cut.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cuopr {

inline constexpr std::size_t kTraceTextWidth = 1500;

class TraceLine {
public:
  TraceLine& text(std::string_view piece);
  TraceLine& real(double value);
  TraceLine& whole(std::int32_t value);
  TraceLine& date(std::int32_t day_number);
  std::string_view view() const { return {chars_.data(), length_}; }

private:
  std::array<char, kTraceTextWidth> chars_;
  std::size_t length_ = 0;
};

}  // namespace cuopr
