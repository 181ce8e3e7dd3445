#include "game/level/parking_bay_detector.h"

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/type_builder.h"
#include "game/level/level_controller.h"
#include "game/progress/tags.h"

namespace busline {

namespace {
/// The wheel flag for a tyre tag, or nullptr for any other body.
bool* tyre_flag(const GameObject& body) {
  if (body.compare_tag(tags::Tyre1)) return &ParkingBayDetector::tyre1_in_bay;
  if (body.compare_tag(tags::Tyre2)) return &ParkingBayDetector::tyre2_in_bay;
  if (body.compare_tag(tags::Tyre3)) return &ParkingBayDetector::tyre3_in_bay;
  if (body.compare_tag(tags::Tyre4)) return &ParkingBayDetector::tyre4_in_bay;
  return nullptr;
}
}  // namespace

void ParkingBayDetector::start() {
  set_time_scale(1);
  tyre1_in_bay = tyre2_in_bay = tyre3_in_bay = tyre4_in_bay = false;
}

void ParkingBayDetector::on_trigger_enter(GameObject& other) {
  if (bool* flag = tyre_flag(other)) {
    // The bay's documented trace lines, kept word for word (nothing reads them): "abcN" = tyre N
    // entered, "abc" = tyre 1 is in and the park button shows; "xyzN" / "xyz" the same on leaving.
    log_info("abc" + other.tag().substr(4));
    *flag = true;
  }
  // Only the front-left tyre counts as "the bus has arrived"; tested after any entry.
  if (tyre1_in_bay) {
    log_info("abc");  // tyre 1 in: park button shown
    park_button.set_active(true);
  }
}

void ParkingBayDetector::on_trigger_exit(GameObject& other) {
  if (bool* flag = tyre_flag(other)) {
    log_info("xyz" + other.tag().substr(4));  // tyre N left (see "abcN" above)
    *flag = false;
  }
  // The button stays while any tyre is still inside.
  if (!tyre1_in_bay && !tyre2_in_bay && !tyre3_in_bay && !tyre4_in_bay) {
    log_info("xyz");  // no tyre left inside: park button hidden
    park_button.set_active(false);
  }
}

void ParkingBayDetector::park() {
  park_button.set_active(false);
  LevelController::complete = true;
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT_AS(ParkingBayDetector, "stay") {
  t.field("parkbtn", &ParkingBayDetector::park_button);
  t.handler("Park", &ParkingBayDetector::park);
}
