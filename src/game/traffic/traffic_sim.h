#pragma once
// The living street of one level, without any scene object: lanes built from the road's centre
// line and its junctions, vehicles moved along them by their own driver model each fixed step,
// lights cycling through their phases, and people walking the pavements and crossing the road.
// The `traffic` component (traffic_controller.h) feeds it the bus and poses the scene's objects
// from it; tests and benchmarks drive it directly.
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/math.h"
#include "game/traffic/lane_path.h"

namespace busline {

/// What a level's record says about its street (see assets/levels/README.md).
struct RoadPlan {
  std::vector<Vec3> centre;   ///< the road's centre line, in the bus's direction of travel
  float lane_offset = 2.25f;  ///< m from the centre line to each lane's centre
  float road_half = 4.5f;     ///< m from the centre line to the kerb
  float walk_offset = 6.2f;   ///< m from the centre line to the pavement's walking line
  float speed_kmh = 40;       ///< speed limit of the main road
  float density = 1.0f;       ///< vehicles per 100 m of each main lane
  float pedestrians = 2.0f;   ///< people per 100 m of each pavement
  uint32_t seed = 1;
  struct Junction {
    float at = 0;            ///< m along the centre line
    bool lights = false;
    int sides = 3;           ///< side streets: 1 right, 2 left, 3 both
    float side_length = 24;  ///< m of each side street beyond the kerb
  };
  std::vector<Junction> junctions;
  std::vector<float> crossings;  ///< zebra crossings, m along the centre line
};

enum class LightState : uint8_t { green, amber, red };

/// A deterministic random stream (splitmix64).
class TrafficRandom {
 public:
  explicit TrafficRandom(uint64_t seed = 1) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  uint64_t next();
  /// Uniform in [0, 1).
  float uniform();
  float range(float lo, float hi) { return lo + (hi - lo) * uniform(); }

 private:
  uint64_t state_;
};

/// One kind of road user's size and manners.
struct VehicleShape {
  float length = 4.3f, width = 1.9f;
  float speed_factor = 1.0f;  ///< of the lane's limit
};

/// The driven bus as the street sees it.
struct BusOnRoad {
  bool present = false;
  Vec3 centre{};
  Vec3 forward{0, 0, 1};
  float speed = 0;  ///< m/s along forward
  float half_length = 5.5f, half_width = 1.25f;
};

class TrafficSim {
 public:
  struct StopLine {
    enum Kind : uint8_t { signal, zebra, give_way };
    float s = 0;  ///< m along its lane: a vehicle's front stops here
    Kind kind = signal;
    int junction = -1;  ///< signal and give way
    bool side = false;  ///< the side street's approach of the junction
    int crossing = -1;
    std::vector<int> conflicts;  ///< give way: lanes whose traffic must be clear
    std::vector<float> conflict_s;  ///< where on each conflicting lane the way is crossed, m
  };
  struct Exit {
    float at = 0;       ///< m along this lane where the turn starts
    int lane = -1;      ///< the connector taken
    float weight = 1;   ///< share of vehicles taking it
  };
  struct Lane {
    LanePath path;
    float speed = 11;       ///< m/s
    float spawn_rate = 0;   ///< vehicles per 100 m kept on it when >0 (it starts at the world's edge)
    bool must_exit = false; ///< its end is a junction: every vehicle takes one of `exits`
    int next = -1;          ///< connector: the lane it joins at `next_s`
    float next_s = 0;
    std::vector<Exit> exits;
    std::vector<StopLine> stops;
    int count = 0;          ///< vehicles on it now
    float spawn_timer = 0;  ///< s until the next may appear
  };
  struct Junction {
    Vec3 centre{};
    Vec3 along{0, 0, 1};  ///< the main road's direction
    bool lights = false;
    float phase_offset = 0;  ///< s into the cycle at time 0
    int sides = 3;
    float half_main = 4.5f, half_side = 4.5f;  ///< box half sizes along the main road and across it
  };
  struct Crossing {
    float at = 0;
    Vec3 kerb[2]{};      ///< where people wait: right and left of the road
    Vec3 far[2]{};       ///< where those starting from each kerb come off on the other side
    int walkway[2] = {-1, -1};
    float walkway_s[2] = {0, 0};
    std::vector<std::pair<int, float>> lanes;  ///< lanes crossed and where (their stop line)
    bool occupied = false;  ///< someone is on it
    bool requested = false; ///< someone waits at its kerb
  };
  struct Vehicle {
    int id = 0;
    int kind = 0;
    VehicleShape shape;
    int lane = 0;
    float s = 0;       ///< of its centre along the lane
    float v = 0;       ///< m/s
    int exit = -2;     ///< -2 undecided, -1 straight on, else index into the lane's exits
    float stuck = 0;   ///< s standing still
    Vec3 position{};
    Vec3 heading{0, 0, 1};
  };
  struct Walkway {
    LanePath line;
    std::vector<std::pair<float, float>> blocked[2];  ///< per walking side (+1, -1): spans not to walk
  };
  struct Pedestrian {
    enum State : uint8_t { walking, to_kerb, waiting, on_crossing, from_kerb, turning };
    int id = 0;
    int walkway = 0;
    float s = 0;
    int dir = 1;       ///< +1 along the walkway, -1 against it (each keeps to its right)
    State state = walking;
    int crossing = -1;
    int side = 0;      ///< the crossing's kerb it started from
    float speed = 1.3f;
    float wait = 0;
    bool moving = false;
    Vec3 position{};
    Vec3 heading{0, 0, 1};
    Vec3 goal{};       ///< to_kerb / crossing / from_kerb / turning: where it walks to
  };
  struct Box {  ///< a solid thing on the pavement, from the scene's colliders
    Vec3 centre{};
    Vec3 half{};
    float yaw = 0;  ///< degrees
  };

  /// Timing of the lights, s.
  float main_green = 16, amber = 3.5f, all_red = 2, side_green = 10;
  /// Driver model: comfortable acceleration and braking, m/s²; time gap, s; standstill gap, m.
  float accel = 1.4f, comfort_brake = 2.2f, time_gap = 1.4f, min_gap = 2.5f;

  void build(const RoadPlan& plan);
  /// Things people must walk round (before `populate`).
  void add_obstacle(Box b) { obstacles_.push_back(b); }
  /// Someone else walking or standing (stop passengers): kept clear of, every step.
  void set_others(std::vector<Vec3> others) { others_ = std::move(others); }
  /// The first vehicles and people, spread along the street; the bus's start is kept clear.
  void populate(const BusOnRoad& bus);
  void step(float dt, const BusOnRoad& bus);

  /// Free metres along `path` (points from the front of a vehicle, in order) before something is in
  /// the way: a vehicle, a person, a red light or an occupied crossing. `half_width` of the asker;
  /// `speed` decides whether an amber light or a waiting person can still be stopped for.
  float free_distance(const std::vector<Vec3>& path, float half_width, float speed, bool is_bus) const;
  /// The state of a junction's lights for the main road (side = false) or its side streets.
  LightState light(int junction, bool side) const;
  /// True once for each red light the bus's front crossed in the last step.
  int red_lights_run() const { return red_run_; }

  const std::vector<Lane>& lanes() const { return lanes_; }
  const std::vector<Vehicle>& vehicles() const { return vehicles_; }
  const std::vector<Pedestrian>& pedestrians() const { return people_; }
  const std::vector<Junction>& junctions() const { return junctions_; }
  const std::vector<Crossing>& crossings() const { return crossings_; }
  const std::vector<Walkway>& walkways() const { return walkways_; }
  double time() const { return time_; }
  /// Kinds a spawned vehicle picks from, with their shares (the controller's table).
  void set_kinds(std::vector<VehicleShape> shapes, std::vector<float> shares);
  /// Vehicles the street may hold at once (the pool's size).
  int max_vehicles = 64;
  /// A new vehicle appears only this far from the bus (m), or behind it.
  float hidden_distance = 70;

  /// Adds a vehicle at `s` on `lane` (tests, benchmarks); returns its id or -1 if the place is taken.
  int add_vehicle(int lane, float s, float v, int kind = 0);

 private:
  struct Circle {
    float x, z, r;
    int owner;      ///< vehicle id, -1 bus, -2 - person index
    float speed;
  };
  void build_lane_network(const RoadPlan& plan);
  void build_walkways(const RoadPlan& plan);
  void rebuild_grid(const BusOnRoad& bus);
  void index_grid();
  template <class F>
  void grid_near(float x, float z, F&& f) const;
  bool hidden_from(Vec3 p, const BusOnRoad& bus) const;
  void step_vehicles(float dt, const BusOnRoad& bus);
  void step_people(float dt, const BusOnRoad& bus);
  void spawn(const BusOnRoad& bus);
  void pose(Vehicle& v) const;
  /// Metres the vehicle may still go before its front meets something, up to `horizon`.
  float vehicle_gap(const Vehicle& v, float horizon, float* leader_speed, bool* at_line) const;
  bool stop_line_active(const StopLine& st, float v, float dist, int vehicle_id) const;
  bool way_clear(const StopLine& st, int self) const;
  bool crossing_clear(const Crossing& c, const BusOnRoad& bus) const;
  bool walk_blocked(const Walkway& w, int dir, float s) const;
  Vec3 walk_point(const Pedestrian& p, float s) const;
  bool person_free(Vec3 at, int self, const BusOnRoad& bus, float clearance) const;
  bool in_bus(Vec3 p, const BusOnRoad& bus, float margin) const;

  std::vector<Lane> lanes_;
  std::vector<Junction> junctions_;
  std::vector<Crossing> crossings_;
  std::vector<Walkway> walkways_;
  std::vector<Box> obstacles_;
  std::vector<Vec3> others_;
  std::vector<Vehicle> vehicles_;
  std::vector<Pedestrian> people_;
  std::vector<VehicleShape> kinds_{VehicleShape{}};
  std::vector<float> shares_{1.0f};
  // The obstacle grid: every circle of the last rebuild in the order added, and an index of
  // them by 4 m cell (open addressing, rebuilt in place), each cell's circles in that order.
  struct Cell {
    int64_t key;
    uint32_t begin, count;
  };
  std::vector<Circle> circles_;
  std::vector<uint32_t> circle_cell_;  ///< per circle: its cell's slot
  std::vector<uint32_t> by_cell_;      ///< circle indices, cell by cell
  std::vector<Cell> cells_;            ///< size a power of two
  const Cell* find_cell(int64_t key) const;
  mutable std::vector<Circle> near_scratch_;  ///< circles near the point a driver looks at
  LanePath centre_;
  RoadPlan plan_;
  TrafficRandom rng_;
  double time_ = 0;
  int next_id_ = 1;
  int red_run_ = 0;
  std::vector<float> bus_line_side_;  ///< per main signal stop line: the bus front's side of it last step
  std::vector<bool> bus_clear_of_junction_;
  std::vector<float> junction_s_;  ///< per junction: m along the centre line
  float bus_s_ = 0, bus_lat_ = 0;  ///< this step: the bus's place along the centre line and off it
};

}  // namespace busline
