#include "platform/onscreen_controls.h"

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/scene.h"
#include "engine/type_builder.h"
#include "engine/ui.h"

namespace busline {

namespace {

/// Whether a pointer (reach 0) or a fingertip at (x, y) lands on `self` (or on a part of it) with
/// nothing on top.
bool lands_on(const GameObject& self, float x, float y, const InputState& in, float reach) {
  UiHit hit = ui_touch_test(self.scene(), x, y, static_cast<float>(in.screen_width),
                            static_cast<float>(in.screen_height), reach);
  return hit.element && (hit.element == &self || hit.element->is_descendant_of(self));
}

}  // namespace

Vehicle* OnScreenPedal::find_vehicle() {
  if (GameObject* o = vehicle.get()) return o->get_component<Vehicle>();
  // The bus whose control canvas holds this button.
  for (const auto& holder : scene().objects())
    if (Vehicle* v = holder->get_component<Vehicle>()) {
      GameObject* controls = v->controls.get();
      if (controls && (controls == &game_object() || game_object().is_descendant_of(*controls))) {
        vehicle = ObjRef(holder.get());
        return v;
      }
    }
  return nullptr;
}

void OnScreenPedal::apply(Vehicle& v, bool held) {
  DriveInput& s = v.screen_input;
  if (role == "accelerator") {
    s.throttle = held ? 1.0f : 0.0f;
  } else if (role == "brake") {
    s.brake = held ? 1.0f : 0.0f;
  } else {
    float dir = role == "left" ? -1.0f : 1.0f;
    // Two steering buttons share one wheel: letting go of one leaves the other's turn alone.
    if (held)
      s.steer = dir;
    else if (s.steer == dir)
      s.steer = 0;
  }
}

void OnScreenPedal::update() {
  const InputState& in = input();
  Button* button = get_component<Button>();
  // A greyed-out control takes touches but drives nothing.
  bool usable = !button || (button->enabled() && button->interactable);
  bool now_held = false;
  if (usable) {
    if (in.pointer_down && lands_on(game_object(), in.pointer_x, in.pointer_y, in, 0)) now_held = true;
    for (const TouchPoint& t : in.touches)
      if (t.phase != TouchPoint::ended && lands_on(game_object(), t.x, t.y, in, in.touch_reach)) now_held = true;
  }
  Vehicle* v = find_vehicle();
  if (!v) return;
  if (now_held || held_) apply(*v, now_held);
  held_ = now_held;
  if (held_ && button) button->pressed_until = real_time() + 0.05;  // drawn pressed while held
}

void OnScreenPedal::on_disable() {
  // A hidden control canvas must not leave a pedal pressed.
  if (!held_) return;
  held_ = false;
  if (Vehicle* v = find_vehicle()) apply(*v, false);
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT(OnScreenPedal) {
  t.field("role", &OnScreenPedal::role);
  t.field("vehicle", &OnScreenPedal::vehicle);
  t.handler("press", &OnScreenPedal::press);
  t.validate([](OnScreenPedal& p, LoadContext& ctx) {
    if (p.role != "left" && p.role != "right" && p.role != "accelerator" && p.role != "brake") {
      ctx.field = "role";
      ctx.error("unknown role \"" + p.role + "\" (left, right, accelerator or brake)");
    }
  });
}

namespace busline {
void link_onscreen_controls() {}
}
