/*
 * Looks the vehicle up afresh on each update and rewrites the text beside it.
 */
#include "platform/speed_readout.h"

#include <cmath>
#include <string>

#include "engine/game_object.h"
#include "engine/i18n.h"
#include "engine/physics.h"
#include "engine/type_builder.h"
#include "engine/ui.h"

namespace busline {

void SpeedReadout::update() {
  GameObject* bus = vehicle.get();
  Vehicle* v = bus ? bus->get_component<Vehicle>() : nullptr;
  Text* text = get_component<Text>();
  if (!v || !text) return;
  // Rounds to nearest: 49.6 shows as 50.
  text->text = trf("{speed} km/h", {{"speed", std::to_string(static_cast<int>(std::lround(v->speed_kmh)))}});
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT(SpeedReadout) { t.field("vehicle", &SpeedReadout::vehicle); }

namespace busline {
// Calling this empty function makes a linker take this object file from a static library.
void link_speed_readout() {}
}
