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

// Software GL: only full size or the floor. It drops straight to the floor, stays there while full
// size would not fit (measured by the step down), and goes back up once the load goes.
TEST(ResolutionScaler, TwoSizesDropToTheFloorAndComeBackOnlyWhenFullSizeWouldFit) {
  ResolutionScaler s(0.5f, kBudget, ScaleSteps::full_or_floor);
  // Full size 1.5 budgets, the floor half a budget (a fixed cost besides the pixels): full
  // size never fits, so after the first window it never tries it again.
  auto frame = [&](double full, double floor) { s.add_frame(s.scale() == 1.0f ? full : floor); };
  int changes = 0;
  float last = s.scale();
  for (int i = 0; i < 1200; ++i) {
    frame(kBudget * 1.5, kBudget * 0.5);
    EXPECT_TRUE(s.scale() == 1.0f || s.scale() == 0.5f) << "no size in between";
    changes += s.scale() != last;
    last = s.scale();
  }
  EXPECT_EQ(s.scale(), 0.5f);
  EXPECT_EQ(changes, 1) << "no bouncing off full size";
  // A light scene (a menu): full size fits with room, so it goes back and stays.
  for (int i = 0; i < 600; ++i) frame(kBudget * 0.4, kBudget * 0.2);
  EXPECT_EQ(s.scale(), 1.0f);
}

}  // namespace
}  // namespace busline::testing
