#include "game/passengers/anim_seat.h"

#include "engine/game_object.h"
#include "engine/type_builder.h"

namespace busline {

namespace {
/// Pulses the start step asks for: 2 means none, so the default motion alone plays.
constexpr int32_t kStartPulses = 2;
/// Length of one pulse, game seconds.
constexpr float kPulseSeconds = 2.0f;
}  // namespace

void anim_seat::start() {
  anim = CompRef<Animator>(get_component<Animator>());
  start_sequence(PlayAnimInterval(kStartPulses, kPulseSeconds));
}

Sequence anim_seat::PlayAnimInterval(int32_t n, float time) {
  while (n > 2) {
    if (Animator* a = anim.get()) a->set_bool("a", true);
    --n;
    co_await wait(time);
    if (Animator* a = anim.get()) a->set_bool("a", false);
  }
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT(anim_seat) { t.field("anim", &anim_seat::anim); }
