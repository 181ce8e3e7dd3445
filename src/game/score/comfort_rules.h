#pragma once
// What a run's passengers felt, as a score out of 100 and 1 to 3 stars. Every event a driver can
// be marked down for is one row of kComfortRules: when it counts (its threshold, in its unit), what
// it costs and what the driving screen says. ComfortTally keeps the counts of one run.
#include <array>
#include <cstdint>
#include <string>

#include "engine/i18n.h"

namespace busline {

enum class ComfortEvent {
  harsh_brake,   ///< slowing harder than the threshold
  hard_start,    ///< speeding up harder than the threshold
  hard_corner,   ///< sideways acceleration in a bend above the threshold
  jolt,          ///< a change of acceleration (jerk) above the threshold: a shove or a snatch
  kerb,          ///< a wheel over a kerb
  collision,     ///< something solid hit harder than the threshold
  red_light,     ///< a red traffic light driven through
  speeding,      ///< each whole second above the level's limit by more than the threshold
  stop_accuracy, ///< a stop made with the door further than the threshold from its marker
};
inline constexpr int kComfortEventCount = 9;

struct ComfortRule {
  ComfortEvent event;
  const char* name;    ///< the result screen's breakdown line (English; shown through tr())
  const char* notice;  ///< the driving screen's short notice (English; shown through tr())
  float threshold;     ///< from where it counts, in `unit`
  const char* unit;
  int32_t penalty;     ///< points off the run's 100 for each time it counts
};

/// The one table of thresholds and costs. Tuned so that the autopilot's careful driving (gentle
/// pedals, 1.6 m/s² planned braking, walking pace into stops) earns three stars in every level:
/// its strongest are 1.7 m/s² speeding up, 1.9 m/s² braking (5.8 in the last metre into a parking
/// bay, one harsh brake), 3.1 m/s² sideways, 19.5 m/s³ of jerk and the door 5.1 m from a marker.
inline constexpr std::array<ComfortRule, kComfortEventCount> kComfortRules = {{
    {ComfortEvent::harsh_brake, TR_MARK("Harsh braking"), TR_MARK("HARSH BRAKING"), 3.5f, "m/s² deceleration", 8},
    {ComfortEvent::hard_start, TR_MARK("Hard starts"), TR_MARK("HARD START"), 3.0f, "m/s² acceleration", 4},
    {ComfortEvent::hard_corner, TR_MARK("Hard cornering"), TR_MARK("HARD CORNER"), 3.5f, "m/s² sideways", 6},
    {ComfortEvent::jolt, TR_MARK("Jolts"), TR_MARK("JOLT"), 25.0f, "m/s³ jerk", 3},
    {ComfortEvent::kerb, TR_MARK("Kerb strikes"), TR_MARK("KERB"), 0.25f, "m of a wheel past the kerb", 5},
    {ComfortEvent::collision, TR_MARK("Collisions"), TR_MARK("COLLISION"), 1.0f, "km/h into what was hit", 15},
    {ComfortEvent::red_light, TR_MARK("Red lights"), TR_MARK("RED LIGHT"), 0.0f, "lights passed at red", 15},
    {ComfortEvent::speeding, TR_MARK("Speeding"), TR_MARK("SPEEDING"), 5.0f, "km/h over the limit, each second", 2},
    {ComfortEvent::stop_accuracy, TR_MARK("Stops off the marker"), TR_MARK("MISSED THE MARKER"), 6.5f, "m from door to marker", 5},
}};

/// The rule of `event`.
const ComfortRule& comfort_rule(ComfortEvent event);

/// Score from which a won run earns three stars, and two; below that a win earns one. Two harsh
/// brakes (a queue stopping ahead, the last metre into a bay) still earn three.
inline constexpr int32_t kThreeStarScore = 84;
inline constexpr int32_t kTwoStarScore = 60;

/// Counts of one run's events, and what they come to.
struct ComfortTally {
  std::array<int32_t, kComfortEventCount> counts{};

  void add(ComfortEvent event, int32_t times = 1);
  int32_t count(ComfortEvent event) const { return counts[static_cast<size_t>(event)]; }
  /// 100 less every event's cost, never below 0.
  int32_t score() const;
  /// Stars a win with this score earns, 1 to 3.
  int32_t stars() const;
  /// "Harsh braking 2 (-16)" lines of the events that happened, one a line; "No penalties" when
  /// none; in the language in effect.
  std::string breakdown() const;
};

/// The strongest of each measure in the level in play (or last played), for tuning the table.
struct ComfortPeaks {
  float acceleration = 0;  ///< m/s²
  float deceleration = 0;  ///< m/s²
  float lateral = 0;       ///< m/s²
  float jerk = 0;          ///< m/s³
  float stop_m = 0;        ///< m, door to marker
};
ComfortPeaks& current_peaks();

/// The tally of the level in play (or last played): the driven bus counts into it, the level's
/// win saves its stars from it and the result screen shows it.
ComfortTally& current_comfort();

}  // namespace busline
