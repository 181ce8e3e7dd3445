/*
 * Turns up to two wheels by the same angle each frame, scaled by the frame's time so the speed
 * does not depend on the frame rate.
 */
#include "game/props/wheel_spinner.h"

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/type_builder.h"

namespace busline {

void WheelSpinner::start() {
  set_time_scale(1);
  rotate = true;
}

void WheelSpinner::update() {
  if (!rotate) return;
  // A 0.02 s frame turns each wheel 4 degrees.
  const float angle = kDegreesPerSecond * static_cast<float>(delta_time());
  if (first_wheel) first_wheel->rotate_local({1, 0, 0}, angle);
  if (second_wheel) second_wheel->rotate_local({1, 0, 0}, angle);
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT_AS(WheelSpinner, "wheelrotation") {
  t.field("fl", &WheelSpinner::first_wheel);
  t.field("f2", &WheelSpinner::second_wheel);
}
