#include "game/passengers/seated_pose.h"

#include <algorithm>
#include <string>

#include "engine/game_object.h"
#include "engine/type_builder.h"

namespace busline {

namespace {
GameObject* child_named(const GameObject& o, const std::string& name) {
  for (int i = 0; i < o.child_count(); ++i)
    if (GameObject* c = o.child(i); c && c->name() == name) return c;
  return nullptr;
}
}  // namespace

void SeatedPose::late_update() {
  GameObject& me = game_object();
  // The walker rides with the bus once it reaches the door; the bus carries its "Seat" point.
  GameObject* bus = me.parent();
  // The seat is looked up again only when the rider changes carrier (boards or alights).
  if (bus != seat_of_.get()) {
    seat_of_ = bus;
    seat_ = bus ? child_named(*bus, "Seat") : nullptr;
  }
  const GameObject* seat = seat_.get();
  const bool sit = seat && distance(me.position(), seat->position()) < reach;
  if (sit != seated_) lower(sit);
  if (!seated_) return;
  const int r = std::max(1, static_cast<int>(rows));
  const int k = seat_index_;
  const Vec3 in_bus{k % 2 ? -aisle : 0.0f, 0, -row * static_cast<float>((k / 2) % r)};
  const Quat to_me = me.rotation().inverse();
  const Vec3 seat_offset = to_me.rotate(bus->rotation().rotate(in_bus)) + Vec3{0, -drop, 0};
  if (GameObject* head = head_.get()) head->set_local_position(head_base_ + seat_offset);
  GameObject* figure = figure_.get();
  if (!figure) return;
  figure->set_local_position(figure_base_ + seat_offset);
  figure->set_local_rotation(to_me * bus->rotation());  // facing the front
  for (const ObjRef& leg : legs_)
    if (GameObject* l = leg.get()) l->set_local_rotation(Quat::axis_angle({1, 0, 0}, -leg_angle));
  for (const ObjRef& arm : arms_)
    if (GameObject* a = arm.get()) a->set_local_rotation(Quat::axis_angle({1, 0, 0}, -arm_angle));
}

void SeatedPose::lower(bool down) {
  GameObject& me = game_object();
  if (down) {
    // The parts are found once per sitting down, and so is the seat: this rider's place among
    // the bus's riders (those ahead of it among the bus's children) picks it for the whole ride.
    GameObject* figure = child_named(me, "Figure");
    figure_ = figure;
    head_ = child_named(me, "Head");
    legs_.clear();
    arms_.clear();
    for (int i = 0; figure && i < figure->child_count(); ++i) {
      GameObject* limb = figure->child(i);
      if (!limb) continue;
      const std::string& n = limb->name();
      if (n == "LegL" || n == "LegR") legs_.emplace_back(limb);
      else if (n == "ArmL" || n == "ArmR") arms_.emplace_back(limb);
    }
    seat_index_ = 0;
    if (GameObject* bus = me.parent())
      for (int i = 0; i < bus->child_count(); ++i) {
        const GameObject* c = bus->child(i);
        if (c == &me) break;
        if (c && c->get_component<SeatedPose>()) ++seat_index_;
      }
    if (figure) figure_base_ = figure->local_position();
    if (GameObject* head = head_.get()) head_base_ = head->local_position();
  }
  const Vec3 sink{0, down ? -drop : 0.0f, 0};
  if (GameObject* figure = figure_.get()) figure->set_local_position(figure_base_ + sink);
  if (GameObject* head = head_.get()) head->set_local_position(head_base_ + sink);
  seated_ = down;
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT(SeatedPose) {
  t.field("drop", &SeatedPose::drop);
  t.field("leg_angle", &SeatedPose::leg_angle);
  t.field("arm_angle", &SeatedPose::arm_angle);
  t.field("reach", &SeatedPose::reach);
  t.field("aisle", &SeatedPose::aisle);
  t.field("row", &SeatedPose::row);
  t.field("rows", &SeatedPose::rows);
}
