/*
 * Counts vehicle parts entering and leaving the trigger, and keeps the label active while that
 * count is above zero.
 */
#include "platform/trigger_label.h"

#include "engine/game_object.h"
#include "engine/physics.h"
#include "engine/type_builder.h"

namespace busline {

namespace {
bool is_bus(const GameObject& o) { return o.get_component_in_parent<Vehicle>() != nullptr; }
}  // namespace

void TriggerLabel::start() { label.set_active(inside_ > 0); }

void TriggerLabel::on_trigger_enter(GameObject& other) {
  if (!is_bus(other)) return;
  ++inside_;
  label.set_active(true);
}

void TriggerLabel::on_trigger_exit(GameObject& other) {
  // An exit with nothing counted is dropped, so the count cannot fall below zero.
  if (!is_bus(other) || inside_ == 0) return;
  if (--inside_ == 0) label.set_active(false);
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT(TriggerLabel) { t.field("label", &TriggerLabel::label); }

namespace busline {
void link_trigger_label() {}
}
