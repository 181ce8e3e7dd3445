#pragma once
// Holds a window's frame rate to a cap when vsync does not: without it a menu redraws as fast as
// the driver lets it and burns several cores. A swap that blocks (vsync holding) needs no cap.
#include <algorithm>

namespace busline {

class FramePacer {
 public:
  explicit FramePacer(double max_fps = 60) : period_(max_fps > 0 ? 1.0 / max_fps : 0) {}

  /// After a frame: `frame_start` and `now` in seconds, `swap_seconds` how long the buffer swap
  /// blocked. Returns how long to sleep before the next frame starts.
  double after_frame(double frame_start, double now, double swap_seconds) {
    if (period_ <= 0) return 0;
    // A swap that waits for the display most of a period is vsync at work; averaged, so one
    // slow frame does not switch the cap off or on.
    swap_avg_ += (swap_seconds - swap_avg_) * 0.1;
    if (swap_avg_ > period_ * 0.25) return 0;
    return std::max(0.0, period_ - (now - frame_start));
  }

 private:
  double period_;
  double swap_avg_ = 0;
};

}  // namespace busline
