/*
 * Feeds DesktopStats hand-made frame times and checks that slowest_second_fps finds a slow stretch
 * but is not misled by a slow start or a lone late frame.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/desktop_app.h"

namespace busline::testing {
namespace {

std::vector<float> frames(int count, float seconds) { return std::vector<float>(static_cast<size_t>(count), seconds); }

TEST(DesktopStats, TheSlowestSecondIsASlowPatchNotOneLateFrameNorTheStartUp) {
  struct Case {
    const char* what;
    std::vector<std::vector<float>> runs;  // joined in order
    double lo, hi;                         // the slowest second's frames a second
  };
  // One late frame of 0.1 s leaves 0.9 s for 54 frames at 60 a second, so about 55. The ten-frame
  // run has nothing after its start-up and is judged whole: 10 frames in 1 s.
  const Case cases[] = {
      {"steady", {frames(600, 1 / 60.f)}, 59.9, 60.1},
      {"a second at half the rate", {frames(300, 1 / 60.f), frames(30, 1 / 30.f), frames(300, 1 / 60.f)}, 29.9, 35},
      {"one late frame", {frames(300, 1 / 60.f), frames(1, 0.1f), frames(300, 1 / 60.f)}, 50, 56},
      {"a slow start-up", {frames(20, 0.1f), frames(600, 1 / 60.f)}, 59.9, 60.1},
      {"a run shorter than its start-up", {frames(10, 0.1f)}, 9.9, 10.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DesktopStats s;
    for (const auto& run : c.runs) s.frame_seconds.insert(s.frame_seconds.end(), run.begin(), run.end());
    EXPECT_GE(s.slowest_second_fps(), c.lo);
    EXPECT_LE(s.slowest_second_fps(), c.hi);
  }
  EXPECT_EQ(DesktopStats{}.slowest_second_fps(), 0);
}

}  // namespace
}  // namespace busline::testing
