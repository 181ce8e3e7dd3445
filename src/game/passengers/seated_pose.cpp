#include "game/passengers/seated_pose.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/engine.h"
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
    walked_ = 0;
    at_seat_point_ = false;
  }
  const GameObject* seat = seat_.get();
  const bool near = seat && distance(me.position(), seat->position()) < sit_reach;
  if (aisle_speed <= 0) {
    // At once: the rider sits as it reaches the seat point and stands as it leaves it.
    if (near != seated_) lower(near);
    if (seated_) place_figure(*bus, own_seat(), true);
    return;
  }
  if (!bus || !seat) {
    if (seated_) lower(false);
    return;
  }
  const Vec3 walker = bus->rotation().inverse().rotate(me.position() - bus->position());
  const Vec3 seat_point = seat->local_position();
  const float dt = static_cast<float>(delta_time());
  if (near && !at_seat_point_) {
    at_seat_point_ = true;
    find_parts();
  }
  if (!at_seat_point_) {
    // Between the kerb and the seat point: up the door's steps.
    if (!parts_found_) find_parts();
    place_figure(*bus, Vec3{0, step_height(walker) - walker.y, 0}, false);
    return;
  }
  const Vec3 to = own_seat();
  const float route = aisle_length(to);
  if (near) {
    walked_ = std::min(route, walked_ + aisle_speed * dt);
    if (walked_ >= route && !seated_) lower(true);
  } else {
    // Getting off: up from the seat and back along the aisle to the door, a little quicker.
    if (seated_) lower(false);
    walked_ = std::max(0.0f, walked_ - 1.5f * aisle_speed * dt);
  }
  Vec3 at = seat_point + along_aisle(to, walked_);
  if (!near && walked_ <= 0) {
    // At the door again: the figure catches up with its walker, stepping down, and is its own again.
    const Vec3 gap = walker - figure_at_;
    const float step = 2 * aisle_speed * dt;
    at = length(gap) <= step ? walker : figure_at_ + gap * (step / length(gap));
    at.y = step_height(at);
    if (length(walker - at) < 1e-3f) at_seat_point_ = false;
    if (GameObject* figure = figure_.get()) figure->set_local_rotation(Quat{});  // the walker's own way
  }
  figure_at_ = at;
  // Facing the way it walks: down the aisle getting on, back up it getting off.
  const Vec3 heading = walked_ < route && walked_ > 0 ? aisle_heading(to, walked_) * (near ? 1.0f : -1.0f) : Vec3{};
  place_figure(*bus, at - walker, seated_, heading);
}

Vec3 SeatedPose::own_seat() const {
  const int r = std::max(1, static_cast<int>(rows));
  const int k = seat_index_;
  return first_seat + Vec3{k % 2 ? -seat_gap_across : 0.0f, 0, -row_pitch * static_cast<float>((row_each ? k : k / 2) % r)};
}

float SeatedPose::step_height(Vec3 in_bus) const {
  const GameObject* seat = seat_.get();
  const float floor = seat ? seat->local_position().y : 0.0f;
  if (floor <= 0) return in_bus.y;
  // On the kerb outside the door, on its step in the doorway, on the floor inside.
  if (in_bus.x > door_side + 0.25f) return 0;
  if (in_bus.x > door_side - 0.2f) return floor * 0.5f;
  return floor;
}

float SeatedPose::aisle_length(Vec3 to) const {
  return aisle_x + std::fabs(to.z) + std::fabs(to.x + aisle_x);
}

Vec3 SeatedPose::along_aisle(Vec3 to, float walked) const {
  // Into the aisle's middle, along it to the seat's row, then across into the seat.
  if (walked <= aisle_x) return {-walked, 0, 0};
  walked -= aisle_x;
  const float along = std::fabs(to.z);
  if (walked <= along) return {-aisle_x, 0, to.z < 0 ? -walked : walked};
  walked -= along;
  const float across = to.x + aisle_x;
  return {-aisle_x + (across < 0 ? -walked : walked), 0, to.z};
}

Vec3 SeatedPose::aisle_heading(Vec3 to, float walked) const {
  if (walked <= aisle_x) return {-1, 0, 0};
  if (walked <= aisle_x + std::fabs(to.z)) return {0, 0, to.z < 0 ? -1.0f : 1.0f};
  return {to.x + aisle_x < 0 ? -1.0f : 1.0f, 0, 0};
}

void SeatedPose::place_figure(GameObject& bus, Vec3 offset, bool sitting, Vec3 heading) {
  GameObject& me = game_object();
  const Quat to_me = me.rotation().inverse();
  const Vec3 in_me = to_me.rotate(bus.rotation().rotate(offset)) + Vec3{0, sitting ? -hip_drop : 0.0f, 0};
  if (GameObject* head = head_.get()) head->set_local_position(head_base_ + in_me);
  GameObject* figure = figure_.get();
  if (!figure) return;
  figure->set_local_position(figure_base_ + in_me);
  if (sitting) {
    figure->set_local_rotation(to_me * bus.rotation());  // facing the front
    for (const ObjRef& leg : legs_)
      if (GameObject* l = leg.get()) l->set_local_rotation(Quat::axis_angle({1, 0, 0}, -leg_angle));
    for (const ObjRef& arm : arms_)
      if (GameObject* a = arm.get()) a->set_local_rotation(Quat::axis_angle({1, 0, 0}, -arm_angle));
  } else if (length(heading) > 0.5f) {
    figure->set_local_rotation(to_me * bus.rotation() * Quat::look_rotation(heading));  // the way it walks
  }
}

void SeatedPose::find_parts() {
  GameObject& me = game_object();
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
  if (!parts_found_) {
    if (figure) figure_base_ = figure->local_position();
    if (GameObject* head = head_.get()) head_base_ = head->local_position();
  }
  parts_found_ = true;
}

void SeatedPose::lower(bool down) {
  if (down && aisle_speed <= 0) find_parts();
  if (!parts_found_) find_parts();
  const Vec3 sink{0, down ? -hip_drop : 0.0f, 0};
  if (GameObject* figure = figure_.get()) {
    figure->set_local_position(figure_base_ + sink);
    if (!down) figure->set_local_rotation(Quat{});
  }
  if (GameObject* head = head_.get()) head->set_local_position(head_base_ + sink);
  seated_ = down;
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT(SeatedPose) {
  t.field("drop", &SeatedPose::hip_drop);
  t.field("leg_angle", &SeatedPose::leg_angle);
  t.field("arm_angle", &SeatedPose::arm_angle);
  t.field("reach", &SeatedPose::sit_reach);
  t.field("aisle", &SeatedPose::seat_gap_across);
  t.field("row", &SeatedPose::row_pitch);
  t.field("rows", &SeatedPose::rows);
  t.field("first", &SeatedPose::first_seat);
  t.field("row_each", &SeatedPose::row_each);
  t.field("aisle_speed", &SeatedPose::aisle_speed);
  t.field("aisle_x", &SeatedPose::aisle_x);
  t.field("door_side", &SeatedPose::door_side);
}
