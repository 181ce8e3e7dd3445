/*
 * Turns the object about its local z axis, scaling each step by delta_time() to suit any frame
 * length.
 */
#include "game/props/rotation.h"

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/type_builder.h"

namespace busline {

void rotation::update() {
  game_object().rotate_local({0, 0, 1}, kDegreesPerSecond * static_cast<float>(delta_time()));
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT(rotation) {}
