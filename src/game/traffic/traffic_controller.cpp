/*
 * Steps the street once per physics step and copies the result onto scene objects. fixed_update
 * finds the shown plan, has build set up the simulation when that plan is not the one built last,
 * hands over the bus and the waiting passengers, steps, and then lets show_lights and pose_all
 * update lamps, vehicles and people. The simulation decides; the objects only show it, and they
 * are hidden and reused rather than destroyed. slots_ and slot_of_ describe the same pairing from
 * both ends, so they must change together. update only counts down the red light notice, in frame
 * time.
 */
#include "game/traffic/traffic_controller.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/animator.h"
#include "engine/engine.h"
#include "engine/i18n.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/render_components.h"
#include "engine/scene.h"
#include "engine/type_builder.h"
#include "engine/ui.h"
#include "game/driving/driving_score.h"
#include "game/level/level_controller.h"
#include "game/passengers/passenger_ai.h"
#include "game/traffic/traffic_plan.h"
#include "game/traffic/vehicle_kinds.h"

namespace busline {

namespace {
// Used both to step the simulation and to roll the wheels, so the two agree; 60 calls of
// fixed_update make one second of street time.
constexpr float kStep = 1.0f / 60.0f;  // the physics step the street moves with
// A vehicle is solid (in the physics world) within this many metres of the bus, and stops being
// so beyond the second: far beyond anything the bus, its tyres or the camera's rays can reach in
// a step, so the world only carries the few vehicles that could meet something.
constexpr float kSolidWithin = 40.0f, kSolidBeyond = 45.0f;
// Counted down by update; another red light run in the meantime starts the count again.
constexpr double kNoticeSeconds = 2.5;
// A walking figure's limbs swing within this many metres of the camera (and stop beyond the second).
constexpr float kAnimatedWithin = 45.0f, kAnimatedBeyond = 50.0f;

// Compares exactly, without a tolerance, so even the smallest move is passed on and only a value
// identical to the last one given is skipped.
bool same(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
constexpr const char* kRedLightNotice = TR_MARK("RED LIGHT");

// Position and scale are local to the parent, so a part hung under a scaled part takes on that
// scale too.
GameObject* box_part(Scene& scene, GameObject* parent, const char* name, const char* mesh, Vec3 pos, Vec3 scale,
                     Color color, bool emissive = false) {
  GameObject* o = scene.create_object(name, parent);
  o->set_local_position(pos);
  o->set_local_scale(scale);
  MeshRenderer* m = o->add_component<MeshRenderer>();
  m->mesh = mesh;
  m->color = color;
  m->emissive = emissive;
  return o;
}

constexpr Color kLampOff{0.07f, 0.07f, 0.07f, 1};
constexpr Color kBrakeLit{1.0f, 0.1f, 0.06f, 1}, kTailLit{0.5f, 0.04f, 0.03f, 1};
constexpr Color kRed{1.0f, 0.12f, 0.08f, 1}, kAmber{1.0f, 0.62f, 0.05f, 1}, kGreen{0.15f, 1.0f, 0.35f, 1};

// Colour and glow change together, so a lamp that goes out does not keep glowing. An empty handle
// or an object without a renderer is passed over.
void light_lamp(const ObjRef& lamp, bool on, Color lit) {
  GameObject* o = lamp.get();
  if (!o) return;
  if (MeshRenderer* m = o->get_component<MeshRenderer>()) {
    m->color = on ? lit : kLampOff;
    m->emissive = on;
  }
}
}  // namespace

// The `bus` field wins when it is set; otherwise the level controller's bus number picks one,
// after a range check. Null when there is no level controller or the number is negative or past
// the list, so callers must check.
GameObject* TrafficController::driven_bus() const {
  if (GameObject* b = bus.get()) return b;
  LevelController* g = LevelController::instance.get();
  if (!g || g->bus_number < 0 || static_cast<size_t>(g->bus_number) >= g->buses.size()) return nullptr;
  return g->buses[static_cast<size_t>(g->bus_number)].get();
}

// The highest shown_stamp among enabled cameras on active objects wins; on a tie the first one
// found stays.
Vec3 TrafficController::viewpoint(const BusOnRoad& bus) const {
  // The camera that draws: the most recently shown one.
  const Camera* drawn = nullptr;
  game_object().scene().for_each_component<Camera>([&](Camera* c) {
    if (c->enabled() && c->game_object().active_in_hierarchy() && (!drawn || c->shown_stamp > drawn->shown_stamp))
      drawn = c;
  });
  if (drawn) return drawn->game_object().position();
  return bus.centre;
}

// Without a bus, or with a hidden one, this returns a default BusOnRoad whose `present` has not
// been set here.
BusOnRoad TrafficController::bus_state() const {
  BusOnRoad b;
  GameObject* o = driven_bus();
  if (!o || !o->active_in_hierarchy()) return b;
  b.present = true;
  b.centre = o->position();
  Vec3 f = o->forward();
  // Flattened to the ground and made unit length again, so a bus pitched on a slope still gives a
  // full heading.
  b.forward = normalize(Vec3{f.x, 0, f.z});
  if (Vehicle* v = o->get_component<Vehicle>()) {
    // km/h to m/s: 36 km/h gives 10 m/s.
    b.speed = v->forward_kmh / 3.6f;
    b.half_length = v->tuning.half_extents.z;
    b.half_width = v->tuning.half_extents.x;
  } else if (Rigidbody* rb = o->get_component<Rigidbody>()) {
    // Only the part of the velocity along the heading counts, so sideways sliding adds nothing.
    // The half sizes keep their defaults in this branch.
    b.speed = dot(rb->velocity(), b.forward);
  }
  return b;
}

std::vector<Vec3> TrafficController::others() const {
  // The stops' passengers waiting or walking on the pavement (not those riding in a bus). A rider
  // is below a bus's object: a few pointer walks, where asking every object above a passenger for
  // a Vehicle would cast each of their components.
  std::vector<Vec3> out;
  Scene& scene = game_object().scene();
  // A member so that its storage is reused from step to step, and mutable because this method is
  // const. It is refilled on each call, so its pointers must not be relied on later.
  std::vector<const GameObject*>& buses = buses_scratch_;
  buses.clear();
  scene.for_each_component<Vehicle>([&](Vehicle* v) { buses.push_back(&v->game_object()); });
  scene.for_each_component<PassengerAI>([&](PassengerAI* p) {
    GameObject& o = p->game_object();
    if (!o.active_in_hierarchy()) return;
    // The return leaves only the lambda, so it skips this one passenger and the search goes on
    // with the next.
    for (const GameObject* b : buses)
      if (&o == b || o.is_descendant_of(*b)) return;
    out.push_back(o.position());
  });
  return out;
}

// Runs only from build, so it is a snapshot: a box that moves or appears later is not noticed
// until the next build.
void TrafficController::scan_obstacles() {
  // Every solid box standing in the shown level: what people must walk round.
  for (const auto& holder : game_object().scene().objects()) {
    GameObject& o = *holder;
    // The street's own vehicles, people and light poles hang under this object and are left out.
    if (!o.active_in_hierarchy() || o.is_descendant_of(game_object())) continue;
    BoxCollider* c = o.get_component<BoxCollider>();
    // Whatever has a Rigidbody on itself or above it may move, which a fixed obstacle could not
    // follow.
    if (!c || c->isTrigger || !c->enabled() || o.get_component_in_parent<Rigidbody>()) continue;
    const Vec3 sc = o.lossy_scale();
    TrafficSim::Box b;
    b.centre = o.transform_point(c->center);
    // fabs keeps the half sizes positive under a mirrored scale: size 2 at scale -3 gives 3.
    b.half = {std::fabs(c->size.x * sc.x) / 2, std::fabs(c->size.y * sc.y) / 2, std::fabs(c->size.z * sc.z) / 2};
    // Only the turn about the vertical is kept; a box tilted another way is taken as upright, in
    // the height checks below too.
    b.yaw = o.rotation().to_euler().y;
    // Heights are measured from y = 0. A box centred at 3 m with half height 0.5 starts at 2.5 m
    // and is dropped, as is one whose top is at 0.2 m.
    if (b.centre.y - b.half.y > 2.0f) continue;  // overhead
    if (b.centre.y + b.half.y < 0.3f) continue;  // the ground, a kerb: walked on
    sim_.add_obstacle(b);
  }
}

// Order matters: the old objects are hidden and their slots freed, then the new simulation gets
// its kinds, roads, obstacles, passengers and bus, and only then is it populated. make_lights
// comes last because it reads the finished junctions.
void TrafficController::build(const TrafficPlan& plan) {
  for (Slot& s : slots_)
    if (GameObject* o = s.object.get()) o->set_active(false);
  for (PersonSlot& p : people_slots_)
    if (GameObject* o = p.object.get()) o->set_active(false);
  for (Slot& s : slots_) s.vehicle = 0;
  // The ids belong to the simulation being replaced and mean nothing to the next one.
  slot_of_.clear();
  std::vector<VehicleShape> shapes;
  std::vector<float> shares;
  // Pushed in table order, so the kind number the simulation gives a vehicle is also its index
  // into kVehicleKinds.
  for (const VehicleKind& k : kVehicleKinds) {
    shapes.push_back({k.length, k.width, k.speed_factor});
    shares.push_back(k.share);
  }
  sim_ = TrafficSim{};
  sim_.set_kinds(shapes, shares);
  sim_.build(plan.road_plan());
  scan_obstacles();
  // Unpacks x, radius, z: (10, 3, 50) becomes a box centred at (10, 0, 50) with half sides of 3 m,
  // the square around the circle.
  for (const Vec3& q : plan.quiet) sim_.add_obstacle({{q.x, 0, q.z}, {q.y, 1, q.y}, 0});
  const BusOnRoad b = bus_state();
  sim_.set_others(others());
  sim_.populate(b);
  built_ = true;
  // fixed_update compares this with the shown plan's object and builds again when they differ.
  plan_object_ = ObjRef(&const_cast<TrafficPlan&>(plan).game_object());
  make_lights();
}

// The collider is sized for one kind, so an object serves that kind for good and pose_all reuses
// it only for the same kind. It is returned hidden, to be dressed and placed first.
GameObject* TrafficController::make_vehicle(int kind) {
  const VehicleKind& k = kVehicleKinds[static_cast<size_t>(kind)];
  Scene& scene = game_object().scene();
  GameObject* o = scene.create_object(std::string(k.name) + "_" + std::to_string(slots_.size()), &game_object());
  Rigidbody* rb = o->add_component<Rigidbody>();
  rb->isKinematic = true;
  rb->useGravity = false;
  rb->mass = 1500;
  BoxCollider* c = o->add_component<BoxCollider>();
  // The object's origin is at road level, so the box is raised by half its height to stand on it.
  c->center = {0, k.height / 2, 0};
  c->size = {k.width, k.height, k.length};
  // Children in this order (dress and animate find them so): the body, four wheels, the two
  // brake lamps; dress places them for the model picked.
  box_part(scene, o, "Body", k.looks[0]->mesh, {0, 0, 0}, {1, 1, 1}, kVehiclePaints[0])
      ->get_component<MeshRenderer>()
      ->cast_shadow = true;
  for (int w = 0; w < 4; ++w) box_part(scene, o, "Wheel", "wheel", {}, {1, 1, 1}, {1, 1, 1, 1});
  for (int l = 0; l < 2; ++l) box_part(scene, o, "BrakeLamp", "box", {}, {1, 1, 1}, kBrakeLit, true);
  // Added after the seven common children, so the indices 1 to 4 for wheels and 5 to 6 for brake
  // lamps hold for this kind as well.
  if (k.looks[0] == &kTrafficBus) {
    // The bus model has no lamps of its own: two white ones ahead, so it reads as a vehicle by night.
    for (int l = 0; l < 2; ++l)
      box_part(scene, o, "Lamp", "box", {l % 2 ? 0.6f : -0.6f, 0.75f, k.length / 2 + 0.01f}, {0.3f, 0.16f, 0.04f},
               {1, 1, 0.85f, 1}, true);
  }
  o->set_active(false);
  return o;
}

// The id picks the look by remainder: id 7 with three looks takes look 1. animate repeats the same
// sum from slot.vehicle, so that must already hold this id or the wheel radius would come from
// another model.
void TrafficController::dress(Slot& slot, int id) {
  GameObject* o = slot.object.get();
  if (!o) return;
  const VehicleKind& k = kVehicleKinds[static_cast<size_t>(slot.kind)];
  const VehicleLook& look = *k.looks[static_cast<size_t>(id) % k.looks.size()];
  if (GameObject* body = o->child(0))
    if (MeshRenderer* m = body->get_component<MeshRenderer>()) {
      m->mesh = look.mesh;
      m->color = look.tinted_paint ? kVehiclePaints[static_cast<size_t>(id) % kVehiclePaints.size()] : kTaxiYellow;
    }
  for (int w = 0; w < 4; ++w)
    if (GameObject* wheel = o->child(1 + w)) {
      // Wheels 0 and 1 are in front, 2 and 3 behind; even ones on the left, odd ones on the right.
      // Raised by the radius, they touch the road.
      wheel->set_local_position({w % 2 ? look.track : -look.track, look.wheel_radius, w < 2 ? look.front_axle : look.rear_axle});
      wheel->set_local_scale({2 * look.wheel_radius, 0.24f, 2 * look.wheel_radius});
    }
  for (int l = 0; l < 2; ++l)
    if (GameObject* lamp = o->child(5 + l)) {
      lamp->set_local_position({l ? look.tail_lamp.x : -look.tail_lamp.x, look.tail_lamp.y, look.tail_lamp.z});
      lamp->set_local_scale(look.lamp_size);
    }
  slot.roll = 0;
  // -1 matches none of the lamp states, so the next animate sets the lamps afresh instead of
  // keeping the previous vehicle's.
  slot.lamps = -1;
  slot.shown_roll = -1;
  slot.shown = false;
}

// Distance over radius gives radians, turned into degrees: at 10 m/s a 0.3 m wheel turns about
// 31.8 degrees a step. The remainder by 360 keeps the angle small, so float precision does not
// fade on a long drive.
void TrafficController::animate(Slot& slot, float speed, bool night) {
  GameObject* o = slot.object.get();
  if (!o) return;
  const VehicleKind& k = kVehicleKinds[static_cast<size_t>(slot.kind)];
  const VehicleLook& look = *k.looks[static_cast<size_t>(slot.vehicle) % k.looks.size()];
  // The wheels roll the distance driven: turned about their own axis, which lies across the car.
  slot.roll = std::fmod(slot.roll + speed * kStep / look.wheel_radius * 57.29578f, 360.0f);
  if (slot.roll != slot.shown_roll) {  // standing, they stay as they are
    slot.shown_roll = slot.roll;
    // The right-hand turn acts first: the wheel spins about its own axis, then the quarter turn
    // lays that axis across the car. Swapped, the wheel would swing about the vertical as if
    // steering.
    const Quat turn = Quat::axis_angle({0, 0, 1}, 90) * Quat::axis_angle({0, 1, 0}, -slot.roll);
    for (int w = 0; w < 4; ++w)
      if (GameObject* wheel = o->child(1 + w)) wheel->set_local_rotation(turn);
  }
  // Brake lamps: bright while slowing or held standing, the tail lamps' glow by night.
  const bool braking = speed < slot.speed - 0.02f || speed < 0.3f;
  // Stored only after the comparison above, which needs the last step's speed. Losing 0.02 m/s in
  // a step is a slowing of 1.2 m/s², so gentler slowing does not light the brakes.
  slot.speed = speed;
  const int lamps = braking ? 2 : night ? 1 : 0;
  if (lamps == slot.lamps) return;
  slot.lamps = lamps;
  for (int l = 0; l < 2; ++l)
    if (GameObject* lamp = o->child(5 + l))
      if (MeshRenderer* m = lamp->get_component<MeshRenderer>()) {
        // With state 0 the lamps are not drawn at all, rather than drawn dark.
        m->set_enabled(lamps > 0);
        m->color = lamps == 2 ? kBrakeLit : kTailLit;
      }
}

// Looks follow from the index alone, so the same index gives the same figure. The differing
// divisors keep tops, legs and skin from repeating in step: index 7 takes top 0, legs 3, skin 2
// and a height factor of 1.04.
GameObject* TrafficController::make_person(int index) {
  static constexpr Color kTops[] = {{0.8f, 0.2f, 0.25f, 1}, {0.2f, 0.45f, 0.8f, 1}, {0.9f, 0.7f, 0.2f, 1},
                                    {0.3f, 0.65f, 0.35f, 1}, {0.6f, 0.3f, 0.65f, 1}, {0.95f, 0.5f, 0.2f, 1},
                                    {0.85f, 0.85f, 0.85f, 1}};
  static constexpr Color kLegs[] = {{0.2f, 0.22f, 0.3f, 1}, {0.3f, 0.25f, 0.2f, 1}, {0.15f, 0.15f, 0.17f, 1},
                                    {0.35f, 0.38f, 0.45f, 1}, {0.45f, 0.4f, 0.3f, 1}};
  static constexpr Color kSkin[] = {{0.85f, 0.68f, 0.55f, 1}, {0.62f, 0.45f, 0.33f, 1}, {0.93f, 0.78f, 0.66f, 1},
                                    {0.45f, 0.32f, 0.24f, 1}};
  Scene& scene = game_object().scene();
  const auto i = static_cast<size_t>(index);
  const Color top = kTops[i % 7], legs = kLegs[(i / 2) % 5], skin = kSkin[(i / 3) % 4];
  const float h = 0.92f + 0.04f * static_cast<float>(i % 4);
  GameObject* o = scene.create_object("Person_" + std::to_string(index), &game_object());
  Animator* a = o->add_component<Animator>();
  a->motion = "walk";
  // pose_all sets a bool of this name to start and stop the walk, so the two must match.
  a->parameter = "walk";
  // Limbs hang from their joints; the walk animator swings them by these names.
  GameObject* fig = scene.create_object("Figure", o);
  box_part(scene, fig, "Chest", "torso", {0, 0.9f * h - 0.04f, 0}, {0.5f, 0.7f * h, 0.5f}, top);
  // Joint height and leg length are both 0.9 * h, so the hips rise with the leg when h grows.
  box_part(scene, fig, "LegL", "limb", {-0.1f, 0.9f * h, 0}, {0.85f, 0.9f * h, 0.85f}, legs);
  box_part(scene, fig, "LegR", "limb", {0.1f, 0.9f * h, 0}, {0.85f, 0.9f * h, 0.85f}, legs);
  box_part(scene, fig, "ArmL", "limb", {-0.27f, 1.52f * h, 0}, {0.6f, 0.62f * h, 0.6f}, top);
  box_part(scene, fig, "ArmR", "limb", {0.27f, 1.52f * h, 0}, {0.6f, 0.62f * h, 0.6f}, top);
  GameObject* head = box_part(scene, o, "Head", "sphere", {0, 1.63f * h + 0.22f, 0}, {0.32f, 0.32f, 0.32f}, skin);
  // A child of the head, so its offset is in head sizes: 0.12 is about 0.04 m up.
  box_part(scene, head, "Hair", "sphere", {0, 0.12f, -0.06f}, {1.04f, 0.85f, 1.0f},
           {0.15f + 0.1f * static_cast<float>(i % 3), 0.1f, 0.05f, 1});
  return o;
}

// Each junction with lights gets two poles for the main road and one for each side street it has.
// Each LampSet keeps the junction's index, which is valid only for the simulation it was read
// from.
void TrafficController::make_lights() {
  lamps_.clear();
  Scene& scene = game_object().scene();
  const auto& js = sim_.junctions();
  for (size_t j = 0; j < js.size(); ++j) {
    const TrafficSim::Junction& jn = js[j];
    if (!jn.lights) continue;
    const Vec3 f = jn.along, r = right_of(f);
    struct Head {
      Vec3 at;
      Vec3 facing;
      bool side;
    };
    // With f along +z, r along +x, the centre at z = 100, half_main 4 and half_side 5, the first
    // pole stands at x = 5.5, z = 94.8 and faces back along -z; the second mirrors it at x = -5.5,
    // z = 105.2.
    std::vector<Head> heads{{jn.centre - f * (jn.half_main + 1.2f) + r * (jn.half_side + 0.5f), f * -1.0f, false},
                            {jn.centre + f * (jn.half_main + 1.2f) - r * (jn.half_side + 0.5f), f, false}};
    // `sides` is a pair of bits: 1 is the street to the right, 2 the one to the left, 3 both. The
    // pole faces outwards, towards traffic coming in from that street.
    if (jn.sides & 1) heads.push_back({jn.centre + r * (jn.half_side + 1.2f) + f * (jn.half_main + 0.5f), r, true});
    if (jn.sides & 2)
      heads.push_back({jn.centre - r * (jn.half_side + 1.2f) - f * (jn.half_main + 0.5f), r * -1.0f, true});
    for (size_t h = 0; h < heads.size(); ++h) {
      GameObject* pole = scene.create_object("Lights_" + std::to_string(j) + "_" + std::to_string(h), &game_object());
      pole->set_position({heads[h].at.x, 0, heads[h].at.z});
      // The lamps face the drivers they speak to.
      pole->set_rotation(Quat::look_rotation(heads[h].facing));
      BoxCollider* c = pole->add_component<BoxCollider>();
      c->center = {0, 1.6f, 0};
      c->size = {0.3f, 3.2f, 0.3f};
      box_part(scene, pole, "Pole", "cylinder", {0, 1.5f, 0}, {0.14f, 3.0f, 0.14f}, {0.2f, 0.22f, 0.24f, 1});
      box_part(scene, pole, "Housing", "box", {0, 3.0f, 0}, {0.36f, 1.0f, 0.26f}, {0.1f, 0.1f, 0.1f, 1});
      LampSet set;
      set.junction = static_cast<int>(j);
      set.side = heads[h].side;
      set.red = ObjRef(box_part(scene, pole, "Red", "sphere", {0, 3.32f, 0.12f}, {0.22f, 0.22f, 0.08f}, kLampOff));
      set.amber = ObjRef(box_part(scene, pole, "Amber", "sphere", {0, 3.0f, 0.12f}, {0.22f, 0.22f, 0.08f}, kLampOff));
      set.green = ObjRef(box_part(scene, pole, "Green", "sphere", {0, 2.68f, 0.12f}, {0.22f, 0.22f, 0.08f}, kLampOff));
      lamps_.push_back(set);
    }
  }
  // Every new set starts with `shown` at -1, so this first call colours all of them.
  show_lights();
}

// Renderers are touched only when a signal changes. The three lamps are tested against the same
// state, so no more than one is lit.
void TrafficController::show_lights() {
  for (LampSet& l : lamps_) {
    const LightState s = sim_.light(l.junction, l.side);
    if (static_cast<int>(s) == l.shown) continue;
    l.shown = static_cast<int>(s);
    light_lamp(l.red, s == LightState::red, kRed);
    light_lamp(l.amber, s == LightState::amber, kAmber);
    light_lamp(l.green, s == LightState::green, kGreen);
  }
}

// Shows each living vehicle, then frees the slots of those that are gone, then does the people.
// Vehicles are matched by id, people simply by their place in the list.
void TrafficController::pose_all(const BusOnRoad& bus) {
  // A scene without a skybox counts as day.
  const SkyMaterial* sky = game_object().scene().skybox();
  const bool night = sky && sky->stars;
  // Vehicles: each keeps its object while it lives; a gone one's object waits hidden for the next.
  std::vector<char>& alive = alive_scratch_;
  // One mark per slot, by the same index, so it has to grow whenever slots_ does.
  alive.assign(slots_.size(), 0);
  for (const TrafficSim::Vehicle& v : sim_.vehicles()) {
    auto it = slot_of_.find(v.id);
    size_t slot;
    if (it != slot_of_.end()) {
      slot = it->second;
    } else {
      // The list's size stands for "none found". Slots are freed only after this loop, so the
      // object of a vehicle that vanished in this step can be reused from the next step on.
      slot = slots_.size();
      for (size_t s = 0; s < slots_.size(); ++s)
        if (slots_[s].vehicle == 0 && slots_[s].kind == v.kind && !alive[s] && slots_[s].object.get()) {
          slot = s;
          break;
        }
      if (slot == slots_.size()) {
        Slot fresh;
        fresh.kind = v.kind;
        fresh.object = ObjRef(make_vehicle(v.kind));
        fresh.body = CompRef<Rigidbody>(fresh.object.get() ? fresh.object.get()->get_component<Rigidbody>() : nullptr);
        slots_.push_back(fresh);
        alive.push_back(0);
      }
      slots_[slot].vehicle = v.id;
      slot_of_[v.id] = slot;
      dress(slots_[slot], v.id);
      // Starting from the current speed keeps the first animate from comparing with the slot's
      // previous vehicle and flashing the brake lamps.
      slots_[slot].speed = v.v;
    }
    alive[slot] = 1;
    animate(slots_[slot], v.v, night);
    if (GameObject* o = slots_[slot].object.get()) {
      Slot& sl = slots_[slot];
      if (!sl.shown || !same(sl.shown_at, v.position) || !same(sl.shown_heading, v.heading)) {
        sl.shown = true;
        sl.shown_at = v.position;
        sl.shown_heading = v.heading;
        o->set_position({v.position.x, 0, v.position.z});
        o->set_rotation(Quat::look_rotation(v.heading));
      }
      // Shown only once placed, so a reused object does not appear where its last vehicle left it.
      if (!o->active_self()) o->set_active(true);
      if (Rigidbody* rb = slots_[slot].body.get()) {
        const float d = std::hypot(v.position.x - bus.centre.x, v.position.z - bus.centre.z);
        // The limit depends on the present state: at 42 m a solid vehicle stays solid and a
        // non-solid one stays out, so one hovering near the limit does not switch every step.
        // Without a bus all are solid.
        rb->detectCollisions = !bus.present || d < (rb->detectCollisions ? kSolidBeyond : kSolidWithin);
      }
    }
  }
  for (size_t s = 0; s < slots_.size(); ++s)
    if (!alive[s] && slots_[s].vehicle != 0) {
      slot_of_.erase(slots_[s].vehicle);
      slots_[s].vehicle = 0;
      if (GameObject* o = slots_[s].object.get()) o->set_active(false);
    }
  // People: one figure each, for good. Their limbs swing only where the camera is near enough
  // to see it; further off a figure is a few pixels tall and keeps its last stride.
  const auto& ps = sim_.pedestrians();
  while (people_slots_.size() < ps.size()) {
    PersonSlot p;
    p.object = ObjRef(make_person(static_cast<int>(people_slots_.size())));
    if (GameObject* o = p.object.get()) p.walk = CompRef<Animator>(o->get_component<Animator>());
    people_slots_.push_back(p);
  }
  const Vec3 eye = viewpoint(bus);
  for (size_t i = 0; i < people_slots_.size(); ++i) {
    PersonSlot& slot = people_slots_[i];
    GameObject* o = slot.object.get();
    if (!o) continue;
    // More figures than people now: the spare ones hide, and clearing `shown` makes a later return
    // set place, heading and walk anew.
    if (i >= ps.size()) {
      if (o->active_self()) o->set_active(false);
      slot.shown = false;
      continue;
    }
    if (!o->active_self()) o->set_active(true);
    const TrafficSim::Pedestrian& p = ps[i];
    if (!slot.shown || !same(slot.shown_at, p.position) || !same(slot.shown_heading, p.heading)) {
      slot.shown_at = p.position;
      slot.shown_heading = p.heading;
      o->set_position({p.position.x, 0, p.position.z});
      o->set_rotation(Quat::look_rotation(p.heading));
    }
    if (Animator* a = slot.walk.get()) {
      if (!slot.shown || slot.walking != p.moving) a->set_bool("walk", p.moving);
      slot.walking = p.moving;
      const float d = std::hypot(p.position.x - eye.x, p.position.z - eye.z);
      // Two limits again, this time from the camera, so a figure near the edge does not flicker
      // between walking and frozen.
      const bool seen = d < (a->enabled() ? kAnimatedBeyond : kAnimatedWithin);
      if (a->enabled() != seen) a->set_enabled(seen);
    }
    // Set last, because the checks above read it as whether the figure was already shown before
    // this step.
    slot.shown = true;
  }
  active = static_cast<int32_t>(sim_.vehicles().size());
  people = static_cast<int32_t>(ps.size());
}

// The bus and passengers are read before the step, so the street reacts to where they are now;
// lamps and objects are posed after it, so they show the new state.
void TrafficController::fixed_update() {
  // The shown level's plan: the one found last while it stays shown, else the scene's first shown one.
  TrafficPlan* plan = plan_.get();
  if (!plan || !plan->game_object().active_in_hierarchy()) {
    plan = game_object().scene().find_component<TrafficPlan>();
    plan_ = CompRef<TrafficPlan>(plan);
  }
  // With no shown plan the street stands still: nothing is stepped or posed.
  if (!plan || !plan->game_object().active_in_hierarchy()) return;
  // Going back to the plan built last carries on with the same street; only a different plan's
  // object causes a new build.
  if (!built_ || plan_object_.get() != &plan->game_object()) build(*plan);
  const BusOnRoad b = bus_state();
  sim_.set_others(others());
  sim_.step(kStep, b);
  if (int ran = sim_.red_lights_run(); ran > 0) {
    red_lights += ran;
    // This `b` is the bus's object and hides the BusOnRoad of the same name within this if;
    // pose_all below gets the latter. Each light run is scored separately, though the notice is
    // shown once.
    if (GameObject* b = driven_bus())
      for (int k = 0; k < ran; ++k) DrivingScore::on(*b).count_red_light();
    log_info(std::string("traffic: the bus ran a red light"));
    if (GameObject* n = notice.get()) {
      if (Text* t = n->get_component<Text>()) t->text = kRedLightNotice;
      n->set_active(true);
      notice_left_ = kNoticeSeconds;
    }
  }
  show_lights();
  pose_all(b);
}

// The early return makes the hiding happen once, in the frame where the count reaches zero.
void TrafficController::update() {
  if (notice_left_ <= 0) return;
  notice_left_ -= delta_time();
  if (notice_left_ <= 0)
    if (GameObject* n = notice.get()) n->set_active(false);
}

// Before the first build there is no street to meet anything on, so a huge distance stands for a
// free road.
float TrafficController::free_distance(const std::vector<Vec3>& path, float half_width, float speed) const {
  if (!built_) return 1e9f;
  return sim_.free_distance(path, half_width, speed, true);
}

}  // namespace busline

using namespace busline;

// The first three fields are results written by the code above; `bus` and `notice` are inputs and
// may stay empty.
BUSLINE_COMPONENT_AS(TrafficController, "traffic") {
  t.field("active", &TrafficController::active);
  t.field("people", &TrafficController::people);
  t.field("red_lights", &TrafficController::red_lights);
  t.field("bus", &TrafficController::bus);
  t.field("notice", &TrafficController::notice);
}
