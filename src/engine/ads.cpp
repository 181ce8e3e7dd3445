/*
 * Counts every show and hide call by name and keeps two flags per corner, one for ever shown and
 * one for showing now. The strings from corner_name form the keys that calls() looks up, so
 * changing one changes the operation names. banner_rect stands apart from this state and only
 * computes a position.
 */
#include "engine/ads.h"

#include <algorithm>

namespace busline {

const char* corner_name(BannerCorner corner) {
  switch (corner) {
    case BannerCorner::top_left: return "top_left";
    case BannerCorner::top_right: return "top_right";
    case BannerCorner::bottom_left: return "bottom_left";
    case BannerCorner::bottom_right: return "bottom_right";
  }
  return "?";
}

void RecordingAdService::show_interstitial() { ++calls_["show_interstitial"]; }

void RecordingAdService::show_banner(BannerCorner corner) {
  ++calls_[std::string("show_") + corner_name(corner)];
  created_[static_cast<int>(corner)] = true;
  shown_[static_cast<int>(corner)] = true;
}

// Leaves created_ alone, so has_banner stays true after hiding.
void RecordingAdService::hide_banner(BannerCorner corner) {
  ++calls_[std::string("hide_") + corner_name(corner)];
  shown_[static_cast<int>(corner)] = false;
}

bool RecordingAdService::has_banner(BannerCorner corner) const { return created_[static_cast<int>(corner)]; }

bool RecordingAdService::banner_shown(BannerCorner corner) const { return shown_[static_cast<int>(corner)]; }

int RecordingAdService::calls(const std::string& operation) const {
  // Looks up with find, so asking about an operation never called gives 0 and adds no entry.
  auto it = calls_.find(operation);
  return it == calls_.end() ? 0 : it->second;
}

BannerRect banner_rect(BannerCorner corner, float width, float height) {
  constexpr float kWidth = 320, kHeight = 50, kMargin = 4;  // reference px (1280×720 screen)
  // The smaller ratio keeps the banner's shape: at 1920×720 the scale is 1, so a bottom_right
  // banner starts at (1596, 666).
  const float s = std::min(width / 1280.0f, height / 720.0f);
  const float bw = kWidth * s, bh = kHeight * s, m = kMargin * s;
  const bool left = corner == BannerCorner::top_left || corner == BannerCorner::bottom_left;
  const bool top = corner == BannerCorner::top_left || corner == BannerCorner::top_right;
  return {left ? m : width - m - bw, top ? m : height - m - bh, bw, bh};
}

}  // namespace busline
