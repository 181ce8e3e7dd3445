/*
 * Aims the object at the target's current position each update, with +y as up, if one is set.
 */
#include "game/props/lookat.h"

#include "engine/game_object.h"
#include "engine/type_builder.h"

namespace busline {

void lookat::update() {
  if (target) game_object().look_at(target->position(), {0, 1, 0});
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT(lookat) { t.field("target", &lookat::target); }
