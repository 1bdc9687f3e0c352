// The report's charts, drawn as inline SVG by the program: the total of each concept as
// horizontal bars (beside another period's, when compared), and the distribution of the
// capital installments as a histogram. Labels are database texts, escaped like every other.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace cuopr::refhost {

struct ConceptBar {
  std::string concept_code;      // as stored
  double total = 0.0;            // this period's
  std::optional<double> before;  // the compared period's, when it has the concept
};

// Bars of the totals, the longest for the largest total; `compared` names the other period.
std::string totals_chart(const std::vector<ConceptBar>& bars, const std::optional<std::string>& compared);

struct Histogram {
  double step = 0.0;                // width of each bin; bin k holds [k * step, (k + 1) * step)
  std::vector<std::size_t> counts;  // the last bin also holds its upper edge
  std::size_t below_zero = 0;       // amounts not above 0.0, which the module never posts
};

// Bins of a round width (1, 2, 2.5 or 5 times a power of ten) from 0 to the largest amount,
// about a dozen of them. No amounts: no bins.
Histogram histogram_of(const std::vector<double>& amounts);
std::string histogram_chart(const Histogram& histogram);

}  // namespace cuopr::refhost
