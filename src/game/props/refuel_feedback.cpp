/*
 * Waits for the button's Animator to be enabled, then records once the start time, the bar's full
 * width and the nozzle's rotation. From then on the gauge and nozzle are set from the time elapsed
 * since that moment, each clamped at its end, so they hold their final state.
 */
#include "game/props/refuel_feedback.h"

#include <algorithm>
#include <cmath>

#include "engine/animator.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/type_builder.h"
#include "engine/ui.h"

namespace busline {

namespace {
/// From `a` to `b` by `k` (0..1), the shorter way round.
Quat blend(Quat a, Quat b, float k) {
  // q and -q are the same rotation; a negative dot means b is the far one of the pair, so its sign
  // is flipped to avoid the long way round.
  const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  const float s = dot < 0 ? -1.0f : 1.0f;
  Quat q{a.x * (1 - k) + s * b.x * k, a.y * (1 - k) + s * b.y * k, a.z * (1 - k) + s * b.z * k,
         a.w * (1 - k) + s * b.w * k};
  // A straight mix is shorter than unit length, about 0.92 halfway between rotations 90 degrees
  // apart, so it is scaled back.
  const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  return n > 0 ? Quat{q.x / n, q.y / n, q.z / n, q.w / n} : b;
}
}  // namespace

void RefuelFeedback::update() {
  if (!started_) {
    const Animator* a = button ? button->get_component<Animator>() : nullptr;
    if (!a || !a->enabled()) return;
    started_ = true;
    started_at_ = game_time();
    gauge.set_active(true);
    // Must be read before the bar is first scaled below, or the shrunken width would be taken as
    // full.
    if (UiRect* r = fill ? fill->get_component<UiRect>() : nullptr) full_width_ = r->size.x;
    if (AudioSource* s = sound.get()) s->play();
    // The pump's idle swing stops; the nozzle goes in from where it is.
    if (GameObject* n = nozzle.get()) {
      if (Animator* idle = n->get_component<Animator>()) idle->set_enabled(false);
      nozzle_from_ = n->local_rotation();
    }
  }
  const float t = static_cast<float>(game_time() - started_at_);
  // With fill_seconds at 4, one second gives 0.25; the 0.01 floor keeps a zero duration from
  // dividing by zero.
  filled = std::clamp(t / std::max(fill_seconds, 0.01f), 0.0f, 1.0f);
  if (UiRect* r = fill ? fill->get_component<UiRect>() : nullptr) r->size.x = full_width_ * filled;
  if (GameObject* n = nozzle.get()) {
    const float k = std::clamp(t / std::max(nozzle_seconds, 0.01f), 0.0f, 1.0f);
    n->set_local_rotation(blend(nozzle_from_, Quat::axis_angle({0, 1, 0}, nozzle_degrees), k));
  }
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT_AS(RefuelFeedback, "refuel_feedback") {
  t.field("button", &RefuelFeedback::button);
  t.field("gauge", &RefuelFeedback::gauge);
  t.field("fill", &RefuelFeedback::fill);
  t.field("nozzle", &RefuelFeedback::nozzle);
  t.field("nozzle_degrees", &RefuelFeedback::nozzle_degrees);
  t.field("nozzle_seconds", &RefuelFeedback::nozzle_seconds);
  t.field("fill_seconds", &RefuelFeedback::fill_seconds);
  t.field("sound", &RefuelFeedback::sound);
  t.field("filled", &RefuelFeedback::filled);
}
