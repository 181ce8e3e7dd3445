#include "game/props/destination_display.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/prefs_store.h"
#include "engine/render_components.h"
#include "engine/type_builder.h"
#include "game/progress/saved_keys.h"

namespace busline {

unsigned DestinationDisplay::segments_of(int digit) {
  static constexpr unsigned kMasks[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
  return digit >= 0 && digit <= 9 ? kMasks[digit] : 0u;
}

void DestinationDisplay::start() { show(prefs().get_int(keys::Level)); }

// The level is read every frame: a cheap look-up, and the sign is right even when a script or
// the level selection changes the key while the bus is shown.
void DestinationDisplay::update() { show(prefs().get_int(keys::Level)); }

void DestinationDisplay::show(int number) {
  number = std::clamp(number, 0, 99);
  if (number == shown_) return;
  shown_ = number;
  const int count = static_cast<int>(digits.size());
  int rest = number;
  for (int i = count - 1; i >= 0; --i) {
    const int digit = rest % 10;
    // Leading zeros stay dark, as on a real sign; the last digit always shows.
    const bool blank = rest == 0 && i != count - 1;
    rest /= 10;
    GameObject* d = digits[static_cast<size_t>(i)].get();
    if (!d) continue;
    const unsigned mask = blank ? 0u : segments_of(digit);
    for (int s = 0; s < d->child_count() && s < 7; ++s)
      if (GameObject* seg = d->child(s))
        if (MeshRenderer* m = seg->get_component<MeshRenderer>()) m->color = (mask >> s) & 1u ? lit : unlit;
  }
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT(DestinationDisplay) {
  t.field("digits", &DestinationDisplay::digits);
  t.field("lit", &DestinationDisplay::lit);
  t.field("unlit", &DestinationDisplay::unlit);
}
