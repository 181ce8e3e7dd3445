/*
 * Re-aims at the target's current position on every update; an unset target leaves the object's
 * rotation alone.
 */
#include "game/props/look_at_target.h"

#include "engine/game_object.h"
#include "engine/type_builder.h"

namespace busline {

void LookAtTarget::update() {
  if (target) game_object().look_at(target->position(), {0, 1, 0});
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT_AS(LookAtTarget, "lookat") { t.field("target", &LookAtTarget::target); }
