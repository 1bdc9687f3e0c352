/*
 * Renders each value into a local buffer and passes it to text, the one place where characters are
 * added and cut.
 */
#include "trace/trace_line.h"

#include "trace/value_text.h"

namespace cuopr {

TraceLine& TraceLine::text(std::string_view piece) {
  // copy takes at most the room left and returns the number taken, so a full line stays unchanged.
  length_ += piece.copy(chars_.data() + length_, chars_.size() - length_);
  return *this;
}

TraceLine& TraceLine::real(double value) {
  ValueText buffer;
  return text(real_text(value, buffer));
}

TraceLine& TraceLine::whole(std::int32_t value) {
  ValueText buffer;
  return text(long_text(value, buffer));
}

TraceLine& TraceLine::date(std::int32_t day_number) {
  ValueText buffer;
  return text(date_text(day_number, buffer));
}

}  // namespace cuopr
