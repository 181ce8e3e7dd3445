#include "game/props/refuel_feedback.h"

#include <algorithm>

#include "engine/animator.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/type_builder.h"
#include "engine/ui.h"

namespace busline {

void RefuelFeedback::update() {
  if (!started_) {
    const Animator* a = button ? button->get_component<Animator>() : nullptr;
    if (!a || !a->enabled()) return;
    started_ = true;
    started_at_ = game_time();
    gauge.set_active(true);
    if (UiRect* r = fill ? fill->get_component<UiRect>() : nullptr) full_width_ = r->size.x;
    if (AudioSource* s = sound.get()) s->play();
  }
  const float t = static_cast<float>(game_time() - started_at_);
  filled = std::clamp(t / std::max(fill_seconds, 0.01f), 0.0f, 1.0f);
  if (UiRect* r = fill ? fill->get_component<UiRect>() : nullptr) r->size.x = full_width_ * filled;
  if (GameObject* n = nozzle.get()) {
    const float k = std::clamp(t / std::max(nozzle_seconds, 0.01f), 0.0f, 1.0f);
    n->set_local_rotation(Quat::axis_angle({0, 1, 0}, nozzle_degrees * k));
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
