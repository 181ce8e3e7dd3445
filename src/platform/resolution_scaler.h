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

/// Which sizes the scene may take: any share from the floor up, or only full size and the floor
/// (where stretching any other size costs as much as the pixels it saves: software GL).
enum class ScaleSteps { any, full_or_floor };

class ResolutionScaler {
 public:
  /// `min_scale`: the smallest share of the window's width and height the scene may be drawn at.
  explicit ResolutionScaler(float min_scale = 0.5f, double target_seconds = 1.0 / 60, ScaleSteps steps = ScaleSteps::any)
      : min_scale_(std::clamp(min_scale, 0.1f, 1.0f)),
        target_(target_seconds),
        steps_(steps),
        full_to_floor_(pixel_ratio()) {}

  /// One frame's work in seconds (drawing and showing it, not the frame cap's sleep).
  void add_frame(double seconds) {
    window_[count_++] = seconds;
    if (count_ < window_.size()) return;
    count_ = 0;
    // The slower quarter of a window: frames vary a lot (a software rasteriser shares its cores
    // with the game), and a second holds 60 only where most of its frames fit; a lone slow frame
    // (a scene load, a hiccup) still moves nothing.
    std::array<double, kWindow> sorted = window_;
    std::nth_element(sorted.begin(), sorted.begin() + kQuantile, sorted.end());
    const double slow = sorted[kQuantile];
    if (steps_ == ScaleSteps::full_or_floor) {
      between_full_and_floor(slow);
      return;
    }
    if (slow > target_ * kSlowerThan) {
      // A frame's cost goes with the pixels drawn, the square of the scale: aim just under the
      // budget, in bounded steps so one odd window cannot swing it far.
      const double to_fit = std::sqrt(target_ * kAimAt / slow);
      scale_ = std::max(min_scale_, static_cast<float>(scale_ * std::clamp(to_fit, 0.7, 0.97)));
    } else if (slow < target_ * kFasterThan) {
      scale_ = std::min(1.0f, scale_ + kStepUp);
    }
  }

  /// The share of the window's width and height to draw the scene at, min_scale .. 1.
  float scale() const { return scale_; }
  /// Starts from `scale` (within min_scale .. 1) instead of full size.
  void start_at(float scale) { scale_ = std::clamp(scale, min_scale_, 1.0f); }

 private:
  static constexpr size_t kWindow = 20;       ///< frames a decision looks at (a third of a second at 60)
  static constexpr size_t kQuantile = kWindow * 3 / 4;  ///< the frame a decision reads, fastest first
  static constexpr double kSlowerThan = 0.9;  ///< that frame over this share of the budget: draw smaller
  static constexpr double kFasterThan = 0.6;  ///< under this share: draw larger again
  static constexpr double kAimAt = 0.8;       ///< a smaller scale aims at this share of the budget
  static constexpr float kStepUp = 0.05f;

  // Two sizes: down to the floor as soon as full size misses; back up only where full size, at
  // the ratio of the two sizes' costs measured at the last step down, would fit with room to spare
  // (so a scene that needs the floor does not bounce off full size every few windows).
  void between_full_and_floor(double slow) {
    if (scale_ == 1.0f) {
      if (slow > target_ * kSlowerThan) {
        full_cost_ = slow;
        scale_ = min_scale_;
        measure_ratio_ = true;
      }
      return;
    }
    if (measure_ratio_) {
      full_to_floor_ = std::clamp(full_cost_ / std::max(slow, 1e-6), kLeastRatio, std::max(kLeastRatio, pixel_ratio()));
      measure_ratio_ = false;
    }
    if (slow * full_to_floor_ < target_ * kAimAt) scale_ = 1.0f;
  }

  /// Full size's pixels over the floor's.
  double pixel_ratio() const { return 1.0 / (min_scale_ * min_scale_); }
  static constexpr double kLeastRatio = 1.2;  ///< full size costs at least this much more than the floor

  float min_scale_;
  double target_;
  ScaleSteps steps_;
  double full_to_floor_;     ///< a frame's cost at full size over its cost at the floor
  double full_cost_ = 0;     ///< the slow frame that last sent it to the floor
  bool measure_ratio_ = false;
  float scale_ = 1;
  std::array<double, kWindow> window_{};
  size_t count_ = 0;
};

}  // namespace busline
