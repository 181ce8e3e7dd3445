#pragma once
// The `traffic` component on the driving scene's "/Traffic": runs the shown level's street
// (traffic_sim.h) every fixed step with the driven bus in it, and poses the vehicles, people and
// lights it draws. Vehicles are kinematic bodies, so the bus meets them as solid things; those far
// from the bus leave the physics world until they come near (Rigidbody::detectCollisions).
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/animator.h"
#include "engine/component.h"
#include "engine/handles.h"
#include "game/traffic/traffic_sim.h"

namespace busline {

class TrafficPlan;
class MeshRenderer;
class Rigidbody;

class TrafficController : public Component {
 public:
  int32_t active = 0;      ///< vehicles on the road now
  int32_t people = 0;      ///< people walking the pavements now
  int32_t red_lights = 0;  ///< red lights the bus has run in this level
  /// The bus the street makes way for (empty: the level controller's driven bus).
  ObjRef bus;
  /// A text shown for a few seconds when the bus runs a red light (may be empty).
  ObjRef notice;

  void fixed_update() override;
  void update() override;

  /// Free metres along `path` (from the bus's front) before a vehicle, a person, a red light or a
  /// crossing in use; for a careful driver (the autopilot).
  float free_distance(const std::vector<Vec3>& path, float half_width, float speed) const;
  const TrafficSim* street() const { return built_ ? &sim_ : nullptr; }

 private:
  struct Slot {
    ObjRef object;
    CompRef<Rigidbody> body;  ///< the object's body
    int kind = 0;
    int vehicle = 0;  ///< id of the vehicle it shows, 0: free
    float speed = 0;  ///< m/s at the last step, to tell braking
    float roll = 0;   ///< degrees the wheels have turned
    int lamps = -1;   ///< what the brake lamps show: 0 off, 1 tail (night), 2 braking
    // What was last given to the object, so a vehicle standing still costs no transform.
    float shown_roll = -1;  ///< the wheels' turn, degrees (-1: not yet)
    Vec3 shown_at{}, shown_heading{};
    bool shown = false;
  };
  struct PersonSlot {
    ObjRef object;
    int person = 0;
    CompRef<Animator> walk;  ///< the figure's walk
    Vec3 shown_at{}, shown_heading{};
    bool shown = false;
    bool walking = false;
  };
  struct LampSet {
    int junction = 0;
    bool side = false;
    ObjRef red, amber, green;
    int shown = -1;  ///< the LightState shown, -1: none yet
  };
  GameObject* driven_bus() const;
  BusOnRoad bus_state() const;
  /// Where the picture is seen from: the drawn camera, else the bus.
  Vec3 viewpoint(const BusOnRoad& bus) const;
  void build(const TrafficPlan& plan);
  void scan_obstacles();
  std::vector<Vec3> others() const;
  GameObject* make_vehicle(int kind);
  /// Gives a slot's object the model, paint and wheels of the vehicle `id` it now shows.
  void dress(Slot& slot, int id);
  /// Turns the wheels by the distance driven and lights the brake lamps.
  void animate(Slot& slot, float speed, bool night);
  GameObject* make_person(int index);
  void make_lights();
  void show_lights();
  void pose_all(const BusOnRoad& bus);

  TrafficSim sim_;
  bool built_ = false;
  ObjRef plan_object_;
  CompRef<TrafficPlan> plan_;  ///< the plan found last
  mutable std::vector<const GameObject*> buses_scratch_;
  std::vector<Slot> slots_;
  std::unordered_map<int, size_t> slot_of_;
  std::vector<char> alive_scratch_;
  std::vector<PersonSlot> people_slots_;
  std::vector<LampSet> lamps_;
  double notice_left_ = 0;  ///< s the notice stays
};

}  // namespace busline
