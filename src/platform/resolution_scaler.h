#pragma once
// Dynamic resolution: on a machine that cannot draw the 3D scene at full size in a sixtieth of a
// second (software GL, a weak GPU), the scene is drawn smaller and stretched to the window while
// the canvas stays sharp, so the game keeps its frame rate instead of its pixel count. A machine
// that keeps up stays at full size. GL-free, so the policy is tested without a window.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace busline {

class ResolutionScaler {
 public:
  /// `min_scale`: the smallest share of the window's width and height the scene may be drawn at.
  explicit ResolutionScaler(float min_scale = 0.5f, double target_seconds = 1.0 / 60)
      : min_scale_(std::clamp(min_scale, 0.1f, 1.0f)), target_(target_seconds) {}

  /// One frame's work in seconds (drawing and showing it, not the frame cap's sleep).
  void add_frame(double seconds) {
    window_[count_++] = seconds;
    if (count_ < window_.size()) return;
    count_ = 0;
    // The median of a window: a lone slow frame (a scene load, a hiccup) moves nothing.
    std::array<double, kWindow> sorted = window_;
    std::nth_element(sorted.begin(), sorted.begin() + kWindow / 2, sorted.end());
    const double median = sorted[kWindow / 2];
    if (median > target_ * kSlowerThan) {
      // A frame's cost goes with the pixels drawn, the square of the scale: aim just under the
      // budget, in bounded steps so one odd window cannot swing it far.
      const double to_fit = std::sqrt(target_ * kAimAt / median);
      scale_ = std::max(min_scale_, static_cast<float>(scale_ * std::clamp(to_fit, 0.8, 0.97)));
    } else if (median < target_ * kFasterThan) {
      scale_ = std::min(1.0f, scale_ + kStepUp);
    }
  }

  /// The share of the window's width and height to draw the scene at, min_scale .. 1.
  float scale() const { return scale_; }

 private:
  static constexpr size_t kWindow = 30;       ///< frames a decision looks at (half a second at 60)
  // Frames vary (a software rasteriser shares its cores with the game), so the median aims well
  // under the budget for most frames to fit it.
  static constexpr double kSlowerThan = 0.95; ///< a median over this share of the budget: draw smaller
  static constexpr double kFasterThan = 0.6;  ///< under this share: draw larger again
  static constexpr double kAimAt = 0.75;      ///< a smaller scale aims at this share of the budget
  static constexpr float kStepUp = 0.05f;

  float min_scale_;
  double target_;
  float scale_ = 1;
  std::array<double, kWindow> window_{};
  size_t count_ = 0;
};

}  // namespace busline
