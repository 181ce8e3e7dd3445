#include "platform/platform_components.h"

namespace busline {

// Each is defined beside its component's registration.
void link_chase_camera();
void link_orbit_camera();
void link_onscreen_controls();
void link_trigger_label();
void link_speed_readout();

void link_platform_components() {
  link_chase_camera();
  link_orbit_camera();
  link_onscreen_controls();
  link_trigger_label();
  link_speed_readout();
}

}  // namespace busline
