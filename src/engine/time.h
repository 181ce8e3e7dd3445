#pragma once
// The engine's clocks. Headless runs step a fixed 1/60 s frame and simulate real time.

namespace busline {

struct Time {
  double time = 0;            ///< game seconds since start (scaled)
  double real_time = 0;       ///< real seconds since start
  double delta_time = 0;      ///< game seconds of this frame
  double unscaled_delta = 0;  ///< real seconds of this frame
  double fixed_delta = 1.0 / 60;  ///< seconds of one physics step
  double time_scale = 1;
  long long frame = 0;
  double fixed_accumulator = 0;
};

}  // namespace busline
