#include "game/props/orbit_camera_switch.h"

#include "engine/game_object.h"
#include "engine/type_builder.h"

namespace busline {

void OrbitCameraSwitch::enable_orbit_camera() {
  // The garage's orbit camera is the game's own; a dedicated vehicle-package
  // orbit camera, should one be added, registers as "OrbitCamera".
  Component* orbit = game_object().get_component("RG_RotateAround");
  if (!orbit) orbit = game_object().get_component("OrbitCamera");
  if (orbit) orbit->set_enabled(true);
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT_AS(OrbitCameraSwitch, "abc") { t.handler("camchange", &OrbitCameraSwitch::enable_orbit_camera); }
