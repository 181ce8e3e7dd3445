// Process-wide drag flag of the garage's orbit camera.
#include "game/menus/garage_orbit_camera.h"
#include "game/progress/process_flags.h"

namespace busline {

bool GarageOrbitCamera::dragging = false;

namespace {
const bool registered = [] {
  ProcessFlags::add("RG_RotateAround.isDrag", &GarageOrbitCamera::dragging);
  return true;
}();
}  // namespace

}  // namespace busline
