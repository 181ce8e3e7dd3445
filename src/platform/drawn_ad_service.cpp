/*
 * Shows placeholder ads by drawing them on the canvas and closes the full-screen card by tap or by
 * time. Its state is one deadline, interstitial_until: showing a card sets it, a tap resets it,
 * and input and drawing compare it with the caller's now. That now must come from the same clock
 * as real_time().
 */
#include "platform/drawn_ad_service.h"

#include <algorithm>
#include <string>

#include "engine/i18n.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "platform/gl_renderer.h"

namespace busline {

void DrawnAdService::show_interstitial() {
  RecordingAdService::show_interstitial();
  // Calling this while a card is up restarts the full waiting time instead of adding to it.
  interstitial_until = real_time() + kInterstitialSeconds;
}

bool DrawnAdService::take_tap(double now) {
  if (!interstitial_open(now)) return false;
  // A negative deadline closes the card at once for any now from zero up.
  interstitial_until = -1;
  return true;
}

bool DrawnAdService::take_input(InputState& in, double now) {
  if (!interstitial_open(now)) return false;
  // Only a touch that began this frame counts, so a finger already resting on the screen does not
  // dismiss the card.
  bool tapped = in.pointer_pressed || std::any_of(in.touches.begin(), in.touches.end(), [](const TouchPoint& t) {
                  return t.phase == TouchPoint::began;
                });
  if (tapped) take_tap(now);
  // Cleared after tapped is read, and also on the frame that closes the card, so the closing tap
  // does not reach the game as well.
  in.pointer_pressed = in.pointer_down = in.pointer_released = false;
  in.touches.clear();
  return true;
}

void DrawnAdService::append_canvas(FrameDrawList& out, float width, float height, double now) const {
  // Sizes scale from a 1280 by 720 layout by the tighter axis: 1920 by 1080 gives 1.5, but 1920 by
  // 720 stays at 1.
  const float s = std::min(width / 1280.0f, height / 720.0f);
  for (BannerCorner c : {BannerCorner::top_left, BannerCorner::top_right, BannerCorner::bottom_left,
                         BannerCorner::bottom_right}) {
    if (!banner_shown(c)) continue;
    const BannerRect b = banner_rect(c, width, height);
    CanvasRect r{b.x, b.y, b.w, b.h};
    out.add_fill({r, {0.96f, 0.96f, 0.9f, 0.95f}, 4 * s, std::max(1.0f, 2 * s), {0.55f, 0.55f, 0.5f, 1}});
    // The corners' names as shown (corner_name() is the log's and the scripts' spelling).
    static constexpr const char* kShown[] = {TR_MARK("top left"), TR_MARK("top right"), TR_MARK("bottom left"),
                                             TR_MARK("bottom right")};
    // The corner's enum value indexes kShown, so the order of the names must follow the values of
    // BannerCorner.
    std::string label = trf("AD  {corner}", {{"corner", tr(kShown[static_cast<int>(c)])}});
    CanvasText t;
    t.text = label;
    t.rect = r;
    t.px = 22 * s;
    t.color = {0.25f, 0.25f, 0.25f, 1};
    out.add_text(t);
  }
  if (interstitial_open(now)) {
    // The card covers the whole screen; the platform routes the tap that closes it.
    out.add_fill({{0, 0, width, height}, {0, 0, 0, 0.75f}});
    CanvasRect card{width * 0.2f, height * 0.18f, width * 0.6f, height * 0.64f};
    out.add_fill({card, {0.97f, 0.97f, 0.95f, 1}, 18 * s, 3 * s, {0.9f, 0.7f, 0.1f, 1}});
    CanvasText title;
    title.text = tr("ADVERTISEMENT");
    title.rect = {card.x, card.y + card.h * 0.2f, card.w, card.h * 0.25f};
    title.px = 56 * s;
    title.color = {0.15f, 0.15f, 0.2f, 1};
    title.bold = true;
    out.add_text(title);
    CanvasText hint;
    // Adding 0.999 before truncating rounds up: 2.4 seconds left shows 3, and 0.4 shows 1.
    int left = static_cast<int>(interstitial_until - now + 0.999);
    hint.text = trf("Tap to close ({seconds})", {{"seconds", std::to_string(std::max(left, 0))}});
    hint.rect = {card.x, card.y + card.h * 0.6f, card.w, card.h * 0.2f};
    hint.px = 30 * s;
    hint.color = {0.35f, 0.35f, 0.4f, 1};
    out.add_text(hint);
  }
}

}  // namespace busline
