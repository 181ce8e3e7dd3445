#include "platform/resolution_scaler.h"

#include <gtest/gtest.h>

namespace busline::testing {
namespace {

constexpr double kBudget = 1.0 / 60;

/// Feeds `frames` frames whose cost follows the drawn pixels: `full` seconds at full size.
float settle(ResolutionScaler& s, double full, int frames) {
  for (int i = 0; i < frames; ++i) s.add_frame(full * s.scale() * s.scale());
  return s.scale();
}

TEST(ResolutionScaler, KeepsFullSizeWhereFramesFitTheBudget) {
  ResolutionScaler s;
  EXPECT_EQ(settle(s, kBudget * 0.9, 600), 1.0f);
}

TEST(ResolutionScaler, ShrinksUntilTheFramesFitAndNoFurther) {
  struct Case {
    double full;  ///< seconds a frame takes at full size
  };
  for (Case c : {Case{kBudget * 1.5}, Case{kBudget * 2.5}}) {
    SCOPED_TRACE(c.full / kBudget);
    ResolutionScaler s;
    const float scale = settle(s, c.full, 1200);
    const double frame = c.full * scale * scale;
    EXPECT_LT(frame, kBudget * 0.95) << "it fits the budget with room for slower frames";
    EXPECT_GT(frame, kBudget * 0.5) << "without giving away more pixels than it must";
  }
}

TEST(ResolutionScaler, NeverBelowItsFloorAndGrowsBackWhenTheLoadGoes) {
  ResolutionScaler s(0.5f);
  EXPECT_EQ(settle(s, kBudget * 20, 1200), 0.5f);
  EXPECT_EQ(settle(s, kBudget * 0.3, 1200), 1.0f);
}

TEST(ResolutionScaler, OneSlowFrameInAWindowChangesNothing) {
  ResolutionScaler s;
  for (int i = 0; i < 600; ++i) s.add_frame(i % 30 == 7 ? 2.0 : kBudget * 0.8);
  EXPECT_EQ(s.scale(), 1.0f);
}

// Where the median frame fits but a third of them miss, seconds drop under 60: it draws smaller.
TEST(ResolutionScaler, ShrinksWhenManyFramesMissThoughTheMedianFits) {
  ResolutionScaler s;
  for (int i = 0; i < 60; ++i) s.add_frame(kBudget * (i % 3 == 0 ? 1.3 : 0.7));
  EXPECT_LT(s.scale(), 1.0f);
}

}  // namespace
}  // namespace busline::testing
