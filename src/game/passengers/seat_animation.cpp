#include "game/passengers/seat_animation.h"

#include "engine/game_object.h"
#include "engine/type_builder.h"

namespace busline {

namespace {
/// Pulses the start step asks for: 2 means none, so the default motion alone plays.
constexpr int32_t kStartPulses = 2;
/// Length of one pulse, game seconds.
constexpr float kPulseSeconds = 2.0f;
}  // namespace

void SeatAnimation::start() {
  animator = CompRef<Animator>(get_component<Animator>());
  start_sequence(pulse(kStartPulses, kPulseSeconds));
}

Sequence SeatAnimation::pulse(int32_t n, float time) {
  while (n > 2) {
    if (Animator* a = animator.get()) a->set_bool("a", true);
    --n;
    co_await wait(time);
    if (Animator* a = animator.get()) a->set_bool("a", false);
  }
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT_AS(SeatAnimation, "anim_seat") { t.field("anim", &SeatAnimation::animator); }
