#include "game/results/stay.h"

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/type_builder.h"
#include "game/level/gameplay.h"
#include "game/progress/tags.h"

namespace busline {

namespace {
/// The wheel flag for a tyre tag, or nullptr for any other body.
bool* tyre_flag(const GameObject& body) {
  if (body.compare_tag(tags::Tyre1)) return &stay::t1;
  if (body.compare_tag(tags::Tyre2)) return &stay::t2;
  if (body.compare_tag(tags::Tyre3)) return &stay::t3;
  if (body.compare_tag(tags::Tyre4)) return &stay::t4;
  return nullptr;
}
}  // namespace

void stay::start() {
  set_time_scale(1);
  t1 = t2 = t3 = t4 = false;
}

void stay::on_trigger_enter(GameObject& other) {
  if (bool* flag = tyre_flag(other)) {
    log_info("abc" + other.tag().substr(4));
    *flag = true;
  }
  // Only the front-left tyre counts as "the bus has arrived"; tested after any entry.
  if (t1) {
    log_info("abc");
    parkbtn.set_active(true);
  }
}

void stay::on_trigger_exit(GameObject& other) {
  if (bool* flag = tyre_flag(other)) {
    log_info("xyz" + other.tag().substr(4));
    *flag = false;
  }
  // The button stays while any tyre is still inside.
  if (!t1 && !t2 && !t3 && !t4) {
    log_info("xyz");
    parkbtn.set_active(false);
  }
}

void stay::Park() {
  parkbtn.set_active(false);
  gameplay::complete = true;
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT(stay) {
  t.field("parkbtn", &stay::parkbtn);
  t.handler("Park", &stay::Park);
}
