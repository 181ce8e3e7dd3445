/*
 * Holds the wheels still until start() sets rotate, then turns them by elapsed time; either wheel
 * may be left unset.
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
  // At 200 degrees a second, a 0.02 s frame gives 4 degrees.
  const float angle = kDegreesPerSecond * static_cast<float>(delta_time());
  if (fl) fl->rotate_local({1, 0, 0}, angle);
  if (f2) f2->rotate_local({1, 0, 0}, angle);
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT_AS(WheelSpinner, "wheelrotation") {
  t.field("fl", &WheelSpinner::fl);
  t.field("f2", &WheelSpinner::f2);
}
