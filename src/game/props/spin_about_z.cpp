/*
 * Each update turns by the rate times the frame's time, so a 0.5 s frame adds 5 degrees.
 */
#include "game/props/spin_about_z.h"

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/type_builder.h"

namespace busline {

void SpinAboutZ::update() {
  game_object().rotate_local({0, 0, 1}, kDegreesPerSecond * static_cast<float>(delta_time()));
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT_AS(SpinAboutZ, "rotation") {}
