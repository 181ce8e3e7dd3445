// The frame cap: without vsync a fast frame waits out the rest of its period; a blocking swap
// (vsync holding) is left alone.
#include <gtest/gtest.h>

#include "platform/frame_pacer.h"

namespace busline {
namespace {

TEST(FramePacer, CapsFastFramesOnlyWhileTheSwapDoesNotBlock) {
  struct Case {
    const char* name;
    double fps, frame, swap;  // cap; seconds a frame took in all, of which the swap
    double sleep;             // expected sleep once the average settles
  };
  const Case cases[] = {
      {"no vsync, fast frames", 60, 0.002, 0.0001, 1.0 / 60 - 0.002},
      {"no vsync, slow frames", 60, 0.030, 0.0001, 0},
      {"vsync holds", 60, 1.0 / 60, 0.014, 0},
      {"cap of 30", 30, 0.010, 0.0, 1.0 / 30 - 0.010},
      {"no cap", 0, 0.001, 0.0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FramePacer p(c.fps);
    double sleep = -1;
    for (int i = 0; i < 200; ++i) sleep = p.after_frame(0, c.frame, c.swap);
    EXPECT_NEAR(sleep, c.sleep, 1e-9);
  }
}

}  // namespace
}  // namespace busline
