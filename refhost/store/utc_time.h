// The time of day as the run records write it: UTC, to the second, "2024-02-01T10:15:03Z".
#pragma once

#include <ctime>
#include <string>

namespace cuopr::refhost {

inline std::string utc_time_text(std::time_t t) {
  std::tm parts{};
  gmtime_r(&t, &parts);
  char text[32];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return std::string(text, n);
}

inline std::string utc_time_now() { return utc_time_text(std::time(nullptr)); }

}  // namespace cuopr::refhost
