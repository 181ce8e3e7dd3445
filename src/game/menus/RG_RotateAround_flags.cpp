// Process-wide drag flag of the garage's orbit camera.
#include "game/menus/RG_RotateAround.h"
#include "game/progress/process_flags.h"

namespace busline {

bool RG_RotateAround::isDrag = false;

namespace {
const bool registered = [] {
  ProcessFlags::add("RG_RotateAround.isDrag", &RG_RotateAround::isDrag);
  return true;
}();
}  // namespace

}  // namespace busline
