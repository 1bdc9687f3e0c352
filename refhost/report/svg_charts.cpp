/*
 * Draws the charts as SVG text, in the units of a viewBox 720 wide. totals_chart scales its bars
 * to the largest total shown, of either period. The histogram takes two steps: histogram_of
 * chooses a round step and counts the amounts, then histogram_chart draws those counts without
 * seeing the amounts again.
 */
#include "refhost/report/svg_charts.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "refhost/report/amount_text.h"
#include "refhost/report/html_text.h"

namespace cuopr::refhost {
namespace {

constexpr int kWidth = 720;
constexpr int kLabelWidth = 110;
constexpr int kValueWidth = 150;
constexpr int kBarHeight = 18;

// A coordinate, in the C locale whatever the program's.
std::string number(double x) {
  // A number too long for the buffer gives an empty text instead of a cut one.
  char text[64];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, x, std::chars_format::fixed, 1);
  return std::string(text, ec == std::errc{} ? end : text);
}

// A bin's edge: whole amounts without their hundredths.
std::string edge_text(double x) {
  // The limit keeps the cast to an integer within range; larger edges are shown as amounts.
  if (x == std::floor(x) && x < 1e15) return count_shown(static_cast<unsigned long long>(x));
  return amount_shown(x);
}

// Between 0 and 1 for a value up to the largest. Zero and negative values give 0, which also
// avoids a division by zero when no total is positive.
double share(double value, double largest) { return largest > 0 && value > 0 ? value / largest : 0.0; }

// A round step of about range / 12.
double round_step(double range) {
  // For a range of 1000, raw is 83.3 and power 10; 10, 20, 25 and 50 are too small, so the step is
  // 100 and gives 10 bins. For 3000, raw is 250 and the step 250, which gives 12 bins. The range
  // must be above 0, or the logarithm has no finite value.
  const double raw = range / 12;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (const double m : {1.0, 2.0, 2.5, 5.0, 10.0})
    if (m * power >= raw) return m * power;
  // Reached only if rounding in the logarithm or the power leaves each product just below raw.
  return 10 * power;
}

}  // namespace

std::string totals_chart(const std::vector<ConceptBar>& bars, const std::optional<std::string>& compared) {
  double largest = 0.0;
  // Both periods share one scale, so that their bars can be compared by length.
  for (const auto& b : bars) largest = std::max({largest, b.total, b.before.value_or(0.0)});
  // With a compared period a concept takes 46 units: two bars of 18, 2 between them and 8 below.
  // Alone it takes 26.
  const int per_concept = compared ? 2 * kBarHeight + 10 : kBarHeight + 8;
  const int height = static_cast<int>(bars.size()) * per_concept + 8;
  const double room = kWidth - kLabelWidth - kValueWidth;
  std::string svg = "<svg class=\"chart\" role=\"img\" viewBox=\"0 0 " + std::to_string(kWidth) + " " +
                    std::to_string(height) + "\" aria-label=\"Total of each concept\">";
  int y = 4;
  for (const auto& b : bars) {
    auto bar = [&](double value, const char* kind, int at) {
      // At least 1 wide, so that a zero or negative total still leaves a mark. With 460 units of
      // room, a total of 50 beside a largest of 200 gets 115.
      const double w = std::max(1.0, share(value, largest) * room);
      svg += "<rect class=\"" + std::string(kind) + "\" x=\"" + std::to_string(kLabelWidth) + "\" y=\"" +
             std::to_string(at) + "\" width=\"" + number(w) + "\" height=\"" + std::to_string(kBarHeight) + "\"/>";
      svg += "<text class=\"value\" x=\"" + number(kLabelWidth + w + 6) + "\" y=\"" +
             std::to_string(at + kBarHeight - 5) + "\">" + amount_shown(value) + "</text>";
    };
    svg += "<text class=\"label\" x=\"" + std::to_string(kLabelWidth - 8) + "\" y=\"" +
           std::to_string(y + kBarHeight - 5) + "\">";
    append_code_html(svg, b.concept_code);
    svg += "</text>";
    bar(b.total, "now", y);
    // A concept that the compared period lacks is drawn there as 0, which keeps the rows evenly
    // spaced.
    if (compared) bar(b.before.value_or(0.0), "before", y + kBarHeight + 2);
    y += per_concept;
  }
  return svg + "</svg>";
}

Histogram histogram_of(const std::vector<double>& amounts) {
  Histogram h;
  double largest = 0.0;
  for (const double a : amounts) {
    // Written as a negation so that NaN is counted here too, along with zero. NaN does not disturb
    // the maximum either, as it compares false.
    if (!(a > 0.0)) ++h.below_zero;
    largest = std::max(largest, a);
  }
  // Without a positive, finite maximum no step can be worked out; the result has no bins but keeps
  // below_zero.
  if (!(largest > 0.0) || !std::isfinite(largest)) return h;
  h.step = round_step(largest);
  const auto bins = static_cast<std::size_t>(std::max(1.0, std::ceil(largest / h.step)));
  h.counts.assign(bins, 0);
  for (const double a : amounts) {
    if (!(a > 0.0)) continue;
    const auto bin = static_cast<std::size_t>(std::floor(a / h.step));
    // The largest amount may fall on the upper edge: 1000 with a step of 100 gives bin 10 of bins
    // 0 to 9, and goes into bin 9.
    ++h.counts[std::min(bin, bins - 1)];
  }
  return h;
}

std::string histogram_chart(const Histogram& h) {
  constexpr int kPlotHeight = 180, kTop = 18, kLeft = 10, kBottom = 40;
  const std::size_t bins = h.counts.size();
  // An empty histogram has no largest element to read, and no width to divide; only the axis is
  // drawn then.
  const std::size_t most = bins == 0 ? 0 : *std::max_element(h.counts.begin(), h.counts.end());
  const double bin_width = bins == 0 ? 0 : static_cast<double>(kWidth - 2 * kLeft) / static_cast<double>(bins);
  std::string svg = "<svg class=\"chart\" role=\"img\" viewBox=\"0 0 " + std::to_string(kWidth) + " " +
                    std::to_string(kTop + kPlotHeight + kBottom) + "\" aria-label=\"Capital installments by amount\">";
  for (std::size_t k = 0; k < bins; ++k) {
    const double x = kLeft + static_cast<double>(k) * bin_width;
    // The fullest bin takes the whole plot height and the others are in proportion to it.
    const double height = most == 0 ? 0 : kPlotHeight * static_cast<double>(h.counts[k]) / static_cast<double>(most);
    const double top = kTop + kPlotHeight - height;
    const std::string from = edge_text(static_cast<double>(k) * h.step);
    const std::string to = edge_text(static_cast<double>(k + 1) * h.step);
    svg += "<g><title>" + from + " to " + to + ": " + count_shown(h.counts[k]) + " loans</title>";
    svg += "<rect class=\"now\" x=\"" + number(x + 1) + "\" y=\"" + number(top) + "\" width=\"" +
           number(std::max(1.0, bin_width - 2)) + "\" height=\"" + number(height) + "\"/>";
    if (h.counts[k] > 0)
      svg += "<text class=\"count\" x=\"" + number(x + bin_width / 2) + "\" y=\"" + number(top - 4) + "\">" +
             count_shown(h.counts[k]) + "</text>";
    svg += "</g>";
    // With more than 8 bins only every second edge is labelled, so that the texts do not run into
    // each other.
    if (k % 2 == 0 || bins <= 8)
      svg += "<text class=\"edge\" x=\"" + number(x) + "\" y=\"" + std::to_string(kTop + kPlotHeight + 16) + "\">" +
             from + "</text>";
  }
  svg += "<line class=\"axis\" x1=\"" + std::to_string(kLeft) + "\" y1=\"" + std::to_string(kTop + kPlotHeight) +
         "\" x2=\"" + std::to_string(kWidth - kLeft) + "\" y2=\"" + std::to_string(kTop + kPlotHeight) + "\"/>";
  return svg + "</svg>";
}

}  // namespace cuopr::refhost
