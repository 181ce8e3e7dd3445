#pragma once
// The advertising service the game calls. It lives for the whole process, across scene loads.
#include <map>
#include <string>

namespace busline {

enum class BannerCorner { top_left, top_right, bottom_left, bottom_right };

class AdService {
 public:
  virtual ~AdService() = default;
  /// Shows a full-screen advertisement: the preferred source when loaded, else the fallback.
  virtual void show_interstitial() = 0;
  virtual void show_banner(BannerCorner corner) = 0;
  virtual void hide_banner(BannerCorner corner) = 0;
  /// Whether the service has created that banner (shown at least once).
  virtual bool has_banner(BannerCorner corner) const = 0;
  /// Calls made so far, by operation name ("show_interstitial", "show_top_left", "hide_top_left", ...).
  virtual int calls(const std::string& operation) const = 0;
};

/// Counts calls and remembers banners; the base of the headless and the drawn services.
class RecordingAdService : public AdService {
 public:
  void show_interstitial() override;
  void show_banner(BannerCorner corner) override;
  void hide_banner(BannerCorner corner) override;
  bool has_banner(BannerCorner corner) const override;
  int calls(const std::string& operation) const override;
  bool banner_shown(BannerCorner corner) const;
  /// Real seconds the interstitial card stays up; the drawn service closes it then or on a tap.
  double interstitial_until = -1;

 protected:
  std::map<std::string, int> calls_;
  bool created_[4] = {false, false, false, false};
  bool shown_[4] = {false, false, false, false};
};

const char* corner_name(BannerCorner corner);

/// Where a corner banner sits on a `width` × `height` window: 320 × 50 reference px, 4 px in from
/// the corner, scaled as the canvases are. One place, so the layout can keep clear of it.
struct BannerRect {
  float x = 0, y = 0, w = 0, h = 0;  ///< pixels, origin top-left
};
BannerRect banner_rect(BannerCorner corner, float width, float height);

}  // namespace busline
