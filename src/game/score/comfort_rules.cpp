/*
 * Turns event counts into a score, stars and a text breakdown, each worked out afresh from the
 * counts on each call, and owns the one tally and one set of peaks the game shares.
 */
#include "game/score/comfort_rules.h"

#include <algorithm>

namespace busline {

// Indexed by enum value, so the rows of kComfortRules must stay in ComfortEvent's order.
const ComfortRule& comfort_rule(ComfortEvent event) { return kComfortRules[static_cast<size_t>(event)]; }

void ComfortTally::add(ComfortEvent event, int32_t times) {
  int32_t& c = counts[static_cast<size_t>(event)];
  c = std::min(c + std::max(times, 0), 1'000'000);
}

int32_t ComfortTally::score() const {
  long long lost = 0;
  for (const ComfortRule& r : kComfortRules) lost += static_cast<long long>(r.penalty) * count(r.event);
  // Two harsh brakes and a kerb strike lose 2 * 8 + 5 = 21, leaving 79: two stars.
  return static_cast<int32_t>(std::max(0LL, 100 - lost));
}

int32_t ComfortTally::stars() const {
  const int32_t s = score();
  return s >= kThreeStarScore ? 3 : s >= kTwoStarScore ? 2 : 1;
}

std::string ComfortTally::breakdown() const {
  std::string out;
  for (const ComfortRule& r : kComfortRules) {
    const int32_t n = count(r.event);
    if (n == 0) continue;
    if (!out.empty()) out += "\n";
    out += tr(r.name) + " " + std::to_string(n) + " (-" + std::to_string(static_cast<long long>(n) * r.penalty) + ")";
  }
  return out.empty() ? tr("No penalties") : out;
}

ComfortPeaks& current_peaks() {
  static ComfortPeaks peaks;
  return peaks;
}

ComfortTally& current_comfort() {
  static ComfortTally tally;
  return tally;
}

}  // namespace busline
