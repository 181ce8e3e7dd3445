#pragma once
// The advertising service of the desktop game: no network, just labelled placeholders, so the
// game's ad breaks are visible and can be tapped away while playing.
#include "engine/ads.h"

namespace busline {

struct FrameDrawList;
struct InputState;

class DrawnAdService : public RecordingAdService {
 public:
  /// How long an interstitial card stays up unless tapped, real seconds.
  static constexpr double kInterstitialSeconds = 3.0;

  /// Opens the card until the engine's real time passes kInterstitialSeconds more.
  void show_interstitial() override;

  /// Whether the full-screen card is up at real time `now`.
  bool interstitial_open(double now) const { return interstitial_until > now; }
  /// A tap at real time `now`: closes an open card and returns true (the tap is used up).
  bool take_tap(double now);

  /// While the card is up it covers the screen: a tap in `in` closes it, and every pointer and
  /// touch of this frame is taken from the game. True when the card took them.
  bool take_input(InputState& in, double now);

  /// Appends the shown banners and the card, in window pixels, above everything else.
  void append_canvas(FrameDrawList& out, float width, float height, double now) const;
};

}  // namespace busline
