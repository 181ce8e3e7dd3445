/*
 * Runs the cars and walkers of one street around a bus that is moved elsewhere. build() turns a
 * road plan into lanes joined by index, with stop lines, crossings and walkways, and populate()
 * then fills them. Each step() works out where the bus stands, turns whatever is on the road into
 * circles in a hashed grid, moves the people, then the vehicles, and lets new vehicles in out of
 * sight. People and vehicles meet through the crossings' flags, which step_people() sets and the
 * stop-line test reads, so people go first. free_distance() answers from the same grid and stop
 * lines for a path given from outside.
 */
#include "game/traffic/traffic_sim.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace busline {

namespace {
// grid_near() visits one cell and its eight neighbours, so a circle is sure to be met only if its
// centre lies within this distance of the point asked about.
constexpr float kCell = 4.0f;          // m: the obstacle grid's cell (wider than any query's reach)
constexpr float kSample = 1.5f;        // m between the points a driver looks at ahead
constexpr float kTurnSpeed = 4.5f;     // m/s through a junction's turn
constexpr float kPersonRadius = 0.35f; // m
constexpr float kSideStep = 0.4f;      // m: people keep this far right of a walkway's line
constexpr float kKeepClear = 0.8f;     // m a vehicle's front always keeps from what is ahead
constexpr float kDecideAhead = 40.0f;  // m before a turn where a driver decides to take it

// cz goes through uint32_t so that a negative one does not spread its sign bits over cx's half:
// (0, -1) gives 0x00000000FFFFFFFF, while (-1, -1) gives all ones.
int64_t cell_key(int cx, int cz) { return (static_cast<int64_t>(cx) << 32) ^ static_cast<uint32_t>(cz); }
// floor(v / kCell), without the library call floorf is on plain x86-64.
int cell_of(float v) {
  // The cast cuts towards zero, so a negative value with a fraction needs one less: v = -1 gives q
  // = -0.25, t = 0 and the result -1, while v = -8 gives q = t = -2 and stays -2. The quotient
  // must fit an int.
  const float q = v / kCell;
  const int t = static_cast<int>(q);
  return t - (q < static_cast<float>(t));
}
float flat_len(Vec3 v) { return std::hypot(v.x, v.z); }
Vec3 flat(Vec3 v) { return {v.x, 0, v.z}; }
}  // namespace

// The SplitMix64 generator: the state moves by a fixed odd number and the output is a scramble of
// it. The sequence depends on the seed alone, so the order and number of draws decide what a given
// seed produces.
uint64_t TrafficRandom::next() {
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Keeps the top 24 bits, as many as a float holds exactly, so the result is in [0, 1) and rounding
// cannot push it up to 1.
float TrafficRandom::uniform() { return static_cast<float>(next() >> 40) / static_cast<float>(1ull << 24); }

// An empty or mismatched pair is ignored and the earlier kinds stay, so shapes and shares keep
// matching by index.
void TrafficSim::set_kinds(std::vector<VehicleShape> shapes, std::vector<float> shares) {
  if (shapes.empty() || shapes.size() != shares.size()) return;
  kinds_ = std::move(shapes);
  shares_ = std::move(shares);
}

// Starts afresh from the plan, random sequence and clock included. A centre line of fewer than two
// points leaves the lists empty, and the loops over them then do nothing. Walkways come after the
// lane network because they are tied to the crossings made there.
void TrafficSim::build(const RoadPlan& plan) {
  plan_ = plan;
  rng_ = TrafficRandom(plan.seed);
  lanes_.clear();
  junctions_.clear();
  crossings_.clear();
  walkways_.clear();
  vehicles_.clear();
  people_.clear();
  junction_s_.clear();
  time_ = 0;
  next_id_ = 1;
  centre_ = LanePath(plan.centre);
  if (centre_.points().size() < 2) return;
  build_lane_network(plan);
  build_walkways(plan);
}

// Lanes 0 and 1 are the two ways of the main road, and step(), free_distance() and the crossings
// rely on those numbers. Exits, conflicts and vehicles refer to lanes by index, so lanes may be
// added at the end but not moved or removed.
void TrafficSim::build_lane_network(const RoadPlan& plan) {
  const float speed = plan.speed_kmh / 3.6f;
  const float lo = plan.lane_offset, rh = plan.road_half;
  Lane fwd, back;
  fwd.path = centre_.offset(lo);
  // The centre line is turned round before the same offset is applied, which puts each lane on the
  // right of its own direction of travel, with distances growing the way its vehicles drive.
  back.path = centre_.reversed().offset(lo);
  fwd.speed = back.speed = speed;
  fwd.spawn_rate = back.spawn_rate = plan.density;
  lanes_.push_back(std::move(fwd));
  lanes_.push_back(std::move(back));

  for (size_t j = 0; j < plan.junctions.size(); ++j) {
    const RoadPlan::Junction& pj = plan.junctions[j];
    Junction jn;
    jn.centre = centre_.at(pj.at);
    jn.along = centre_.tangent(pj.at);
    jn.lights = pj.lights;
    jn.sides = pj.sides;
    jn.half_main = rh;
    jn.half_side = rh;
    // Drawn even for a junction without lights, so switching lights on in a plan does not shift
    // the random numbers that follow.
    jn.phase_offset = rng_.range(0, main_green + side_green);
    const int jid = static_cast<int>(junctions_.size());
    junctions_.push_back(jn);
    const Vec3 c = jn.centre, f = jn.along, r = right_of(f);
    // The centre's position measured along each main lane. As each lane runs its own way,
    // subtracting means before the junction and adding means beyond it for both.
    const float s_main[2] = {lanes_[0].path.project(c), lanes_[1].path.project(c)};
    if (jn.lights)
      for (int m = 0; m < 2; ++m) {
        StopLine st;
        st.kind = StopLine::signal;
        st.junction = jid;
        st.s = s_main[m] - jn.half_main - 1.0f;
        lanes_[static_cast<size_t>(m)].stops.push_back(st);
      }
    std::vector<int> connectors;
    int inbound[2] = {-1, -1}, outbound[2] = {-1, -1};
    for (int k = 0; k < 2; ++k) {
      // Bit 1 stands for the street on the right of the main road's direction and bit 2 for the
      // one on the left. A street that is absent keeps -1 in inbound and outbound.
      if (!(pj.sides & (1 << k))) continue;
      const Vec3 o = k == 0 ? r : r * -1.0f;  // out of the main road
      const Vec3 side_r = right_of(o);
      Lane out, in;
      // side_r is the right of someone leaving the main road. The lane out lies on that side and
      // the lane in on the other, which is the right for a driver coming the opposite way.
      out.path = LanePath({c + o * jn.half_side + side_r * lo, c + o * (jn.half_side + pj.side_length) + side_r * lo});
      in.path = LanePath({c + o * (jn.half_side + pj.side_length) - side_r * lo, c + o * jn.half_side - side_r * lo});
      out.speed = in.speed = speed * 0.7f;
      in.spawn_rate = plan.density * 0.8f;
      // This lane ends at the junction, so its vehicles have to pick one of its exits. The flag
      // also keeps step_vehicles() from removing them at the lane's end.
      in.must_exit = true;
      outbound[k] = static_cast<int>(lanes_.size());
      lanes_.push_back(std::move(out));
      inbound[k] = static_cast<int>(lanes_.size());
      lanes_.push_back(std::move(in));
    }
    // Adds a short lane from one lane to another and lists it as an exit of the first. Lanes are
    // looked up by index each time because the push_back may move the whole vector and leave a
    // held reference dangling.
    auto connect = [&](int from, float at, int to, float to_s, float weight, bool straight) {
      Lane conn;
      Vec3 a = lanes_[static_cast<size_t>(from)].path.at(at);
      Vec3 b = lanes_[static_cast<size_t>(to)].path.at(to_s);
      if (straight) {
        conn.path = LanePath({a, b});
      } else {
        Vec3 da = lanes_[static_cast<size_t>(from)].path.tangent(at);
        // Goes straight on from a for as far as b lies ahead, which gives the bend its corner:
        // from (0, 0) heading along z to b at x = 3, z = 4 the corner is x = 0, z = 4.
        Vec3 corner = a + da * dot(flat(b - a), da);
        conn.path = curve_path(a, corner, b);
      }
      conn.speed = kTurnSpeed;
      conn.next = to;
      conn.next_s = to_s;
      const int id = static_cast<int>(lanes_.size());
      lanes_.push_back(std::move(conn));
      // The weight is read in two ways by step_vehicles(): on a main lane it is the chance of
      // turning off, on a must_exit lane it is a share of the total.
      lanes_[static_cast<size_t>(from)].exits.push_back({at, id, weight});
      connectors.push_back(id);
    };
    // Right turns off the main road (right-hand traffic: no lane is crossed).
    if (outbound[0] >= 0) connect(0, s_main[0] - jn.half_main, outbound[0], 0, 0.2f, false);
    if (outbound[1] >= 0) connect(1, s_main[1] - jn.half_main, outbound[1], 0, 0.2f, false);
    // Out of the side streets: right onto the near lane, or straight across.
    for (int k = 0; k < 2; ++k) {
      if (inbound[k] < 0) continue;
      const int main_lane = k == 0 ? 0 : 1;
      const float in_end = lanes_[static_cast<size_t>(inbound[k])].path.length();
      // Joins the main lane at the far edge of the box. With no street opposite this is the only
      // exit, and since the shares are divided by their total, 0.6 then means every vehicle turns
      // right.
      connect(inbound[k], in_end, main_lane, s_main[main_lane] + jn.half_main, 0.6f, false);
      if (outbound[1 - k] >= 0) connect(inbound[k], in_end, outbound[1 - k], 0, 0.4f, true);
      StopLine st;
      st.kind = StopLine::give_way;
      st.junction = jid;
      st.side = true;
      // Has to lie before the lane's end, because vehicle_gap() passes over stop lines beyond the
      // point where the path leaves the lane.
      st.s = in_end - 0.3f;
      // conflicts and conflict_s go in pairs by index: a lane to watch and where on it the
      // junction's centre lies. way_clear() walks them together, so they must stay equally long.
      st.conflicts = {0, 1};
      st.conflict_s = {s_main[0], s_main[1]};
      lanes_[static_cast<size_t>(inbound[k])].stops.push_back(st);
    }
    // Anyone turning in the box holds the side streets back too.
    for (int k = 0; k < 2; ++k)
      if (inbound[k] >= 0)
        for (StopLine& st : lanes_[static_cast<size_t>(inbound[k])].stops)
          for (int cid : connectors) {
            // Done once both sides are connected, as the first side could not yet know the second
            // side's turns. The -1 has no place on the lane: it tells way_clear() that a vehicle
            // anywhere on this connector blocks.
            st.conflicts.push_back(cid);
            st.conflict_s.push_back(-1);
          }
  }
  // step_vehicles() stops looking at the first exit that is too far off, which is right only in
  // rising order. Vehicles also store an index into this list, so it must be settled before the
  // first one is added.
  for (Lane& l : lanes_) std::sort(l.exits.begin(), l.exits.end(), [](auto& a, auto& b) { return a.at < b.at; });

  for (float at : plan.crossings) {
    Crossing cr;
    cr.at = at;
    const Vec3 c = centre_.at(at), f = centre_.tangent(at), r = right_of(f);
    // Each way over has its own line, half a metre either side of the middle, so people pass.
    cr.kerb[0] = c + r * (rh + 0.4f) + f * 0.5f;
    cr.kerb[1] = c - r * (rh + 0.4f) - f * 0.5f;
    cr.far[0] = c - r * (rh + 0.4f) + f * 0.5f;
    cr.far[1] = c + r * (rh + 0.4f) - f * 0.5f;
    for (int m = 0; m < 2; ++m) {
      const float s = lanes_[static_cast<size_t>(m)].path.project(c);
      StopLine st;
      st.kind = StopLine::zebra;
      st.crossing = static_cast<int>(crossings_.size());
      // The stop line lies 3 m before the crossing's middle. The same distance is kept in
      // cr.lanes, and the limits in crossing_clear() are measured from it.
      st.s = s - 3.0f;
      lanes_[static_cast<size_t>(m)].stops.push_back(st);
      cr.lanes.push_back({m, st.s});
    }
    crossings_.push_back(cr);
  }
  // step() numbers the signals by their place in these lists to remember which side of each the
  // bus was on, so the order has to stay put after this.
  for (Lane& l : lanes_) std::sort(l.stops.begin(), l.stops.end(), [](auto& a, auto& b) { return a.s < b.s; });
}

void TrafficSim::build_walkways(const RoadPlan& plan) {
  for (int side = 0; side < 2; ++side) {
    Walkway w;
    w.line = centre_.offset(side == 0 ? plan.walk_offset : -plan.walk_offset);
    walkways_.push_back(std::move(w));
  }
  for (size_t c = 0; c < crossings_.size(); ++c)
    for (int side = 0; side < 2; ++side) {
      crossings_[c].walkway[side] = side;
      crossings_[c].walkway_s[side] = walkways_[static_cast<size_t>(side)].line.project(crossings_[c].kerb[side]);
    }
}

// The first and last metre count as blocked, which makes people turn round before the line runs
// out. The two directions have separate spans because they walk on different sides of the line.
bool TrafficSim::walk_blocked(const Walkway& w, int dir, float s) const {
  if (s < 1.0f || s > w.line.length() - 1.0f) return true;
  for (auto& [a, b] : w.blocked[dir > 0 ? 0 : 1])
    if (s >= a && s <= b) return true;
  return false;
}

// Multiplying by dir puts each person on their own right. Two who meet on a straight stretch are
// 0.8 m apart, just over the 0.75 m that person_free() is asked for, so they can pass.
Vec3 TrafficSim::walk_point(const Pedestrian& p, float s) const {
  const LanePath& line = walkways_[static_cast<size_t>(p.walkway)].line;
  return line.at(s) + right_of(line.tangent(s)) * (kSideStep * static_cast<float>(p.dir));
}

// The blocked spans come first because placing people needs them, and step_people() goes on using
// them. Vehicles and people are added to those already there; build() is what empties the lists.
void TrafficSim::populate(const BusOnRoad& bus) {
  // Pavement spans people never walk: side-street mouths and the solid things on the pavement.
  // Each thing's turn is worked out once, and a point beyond its corners' reach is passed by.
  struct Turned {
    Quat q;
    float reach2;
  };
  std::vector<Turned> turned;
  turned.reserve(obstacles_.size());
  for (const Box& b : obstacles_) {
    // Half the diagonal of the box with its margin, so the quick test can only pass over points
    // the exact one would reject too. The 0.45 m must match the exact test below: half sizes 1 and
    // 0.5 give hypot(1.45, 0.95), about 1.73 m.
    const float r = std::hypot(b.half.x + 0.45f, b.half.z + 0.45f) + 0.01f;
    turned.push_back({Quat::axis_angle({0, 1, 0}, -b.yaw), r * r});
  }
  for (size_t wi = 0; wi < walkways_.size(); ++wi) {
    Walkway& w = walkways_[wi];
    for (int d = 0; d < 2; ++d) {
      w.blocked[d].clear();
      const float side_shift = d == 0 ? kSideStep : -kSideStep;
      bool in = false;
      float from = 0;
      for (float s = 0; s <= w.line.length(); s += 0.5f) {
        Vec3 p = w.line.at(s) + right_of(w.line.tangent(s)) * side_shift;
        bool hit = false;
        for (const Junction& j : junctions_) {
          const Vec3 rel = flat(p - j.centre);
          if (std::fabs(dot(rel, j.along)) < j.half_main + 1.6f && std::fabs(dot(rel, right_of(j.along))) < 40.0f) {
            const bool right_side = dot(rel, right_of(j.along)) > 0;
            // The same bits as in the plan, 1 for the right and 2 for the left, so the pavement
            // stays walkable on a side without a street.
            if (j.sides & (right_side ? 1 : 2)) hit = true;
          }
        }
        for (size_t bi = 0; bi < obstacles_.size() && !hit; ++bi) {
          const Box& b = obstacles_[bi];
          const Vec3 rel = flat(p - b.centre);
          if (rel.x * rel.x + rel.z * rel.z >= turned[bi].reach2) continue;
          Vec3 l = turned[bi].q.rotate(rel);
          if (std::fabs(l.x) < b.half.x + 0.45f && std::fabs(l.z) < b.half.z + 0.45f) hit = true;
        }
        // The span opens one sample early and closes at the first clear sample, so the unchecked
        // ground between samples counts as blocked: hits from 10 to 12 m give 9.5 to 12.5.
        if (hit && !in) { in = true; from = s - 0.5f; }
        if (!hit && in) { in = false; w.blocked[d].push_back({from, s}); }
      }
      // Still blocked at the last sample: the span is closed beyond the line's end so that no gap
      // is left there.
      if (in) w.blocked[d].push_back({from, w.line.length() + 1});
    }
  }
  // Vehicles, spread along every lane that has traffic of its own, never where the bus stands.
  rebuild_grid(bus);
  for (size_t li = 0; li < lanes_.size(); ++li) {
    Lane& l = lanes_[li];
    if (l.spawn_rate <= 0) continue;
    const float len = l.path.length();
    // The random fraction before the floor keeps the average right: a rate of 1.5 per 100 m on 150
    // m is 2.25, which gives 2 vehicles three times in four and 3 otherwise.
    const int n = static_cast<int>(std::floor(l.spawn_rate * len / 100.0f + rng_.uniform()));
    std::vector<float> at;
    for (int k = 0; k < n; ++k) at.push_back(rng_.range(6, std::max(6.0f, len - 12)));
    std::sort(at.begin(), at.end());
    for (float s : at) {
      Vec3 p = l.path.at(s);
      if (bus.present) {
        const Vec3 rel = flat(p - bus.centre);
        const float ahead = dot(rel, bus.forward);
        const float side = std::fabs(dot(rel, right_of(bus.forward)));
        if (side < 4 && ahead > -bus.half_length - 10 && ahead < bus.half_length + 40) continue;
      }
      add_vehicle(static_cast<int>(li), s, l.speed * 0.7f, -1);
      rebuild_grid(bus);
    }
  }
  // People, on both pavements.
  for (size_t wi = 0; wi < walkways_.size(); ++wi) {
    const float len = walkways_[wi].line.length();
    const int n = static_cast<int>(std::floor(plan_.pedestrians * len / 100.0f + rng_.uniform()));
    for (int k = 0; k < n; ++k) {
      Pedestrian p;
      p.walkway = static_cast<int>(wi);
      p.dir = rng_.uniform() < 0.5f ? 1 : -1;
      p.speed = rng_.range(1.05f, 1.5f);
      bool placed = false;
      for (int attempt = 0; attempt < 12 && !placed; ++attempt) {
        p.s = rng_.range(1, len - 1);
        if (walk_blocked(walkways_[wi], p.dir, p.s)) continue;
        Vec3 at = walk_point(p, p.s);
        bool free = true;
        // The grid is not rebuilt between people, so those just placed have to be looked for in
        // the list itself.
        for (const Pedestrian& q : people_)
          if (flat_len(q.position - at) < 1.6f) free = false;
        if (!free || in_bus(at, bus, 1.0f)) continue;
        placed = true;
        p.position = at;
        p.heading = walkways_[wi].line.tangent(p.s) * static_cast<float>(p.dir);
      }
      if (!placed) continue;
      p.id = next_id_++;
      people_.push_back(p);
    }
  }
}

// Returns the new id, or -1 when the lane does not exist, the limit is reached or the place is
// taken. A negative kind asks for a random one by share. kinds_ must not be empty, as the clamp
// needs a valid last index.
int TrafficSim::add_vehicle(int lane, float s, float v, int kind) {
  if (lane < 0 || static_cast<size_t>(lane) >= lanes_.size()) return -1;
  if (static_cast<int>(vehicles_.size()) >= max_vehicles) return -1;
  if (kind < 0) {
    float pick = rng_.uniform(), sum = 0;
    float total = 0;
    for (float w : shares_) total += w;
    kind = 0;
    for (size_t k = 0; k < shares_.size(); ++k) {
      // Shares need not add up to 1: 3 and 1 become the limits 0.75 and 1, so a pick of 0.8 gives
      // kind 1. If rounding or zero shares leave the pick above the last sum, kind 0 stands.
      sum += shares_[k] / std::max(total, 1e-6f);
      if (pick < sum) { kind = static_cast<int>(k); break; }
    }
  }
  Vehicle nv;
  nv.kind = std::clamp(kind, 0, static_cast<int>(kinds_.size()) - 1);
  nv.shape = kinds_[static_cast<size_t>(nv.kind)];
  nv.lane = lane;
  nv.s = s;
  nv.v = v;
  // The place must be free: nothing within its length and a little around.
  const Vec3 p = lanes_[static_cast<size_t>(lane)].path.at(s);
  const float reach = nv.shape.length / 2 + 2.5f;
  bool taken = false;
  grid_near(p.x, p.z, [&](const Circle& c) {
    if (std::hypot(c.x - p.x, c.z - p.z) < reach + c.r) taken = true;
  });
  // Checked against the list as well, so a vehicle added since the last rebuild_grid() counts too.
  for (const Vehicle& o : vehicles_)
    if (flat_len(o.position - p) < reach + o.shape.length / 2) taken = true;
  if (taken) return -1;
  nv.id = next_id_++;
  pose(nv);
  // count follows the vehicles on a lane and spawn() trusts it, so whatever moves or removes a
  // vehicle must adjust it as well.
  lanes_[static_cast<size_t>(lane)].count++;
  vehicles_.push_back(nv);
  return nv.id;
}

// Both roads read one clock: main green, amber, all red, side green, amber, all red. One road's
// green therefore lies within the other's red, with the all-red time between them. An unknown
// junction or one without lights reads as green.
LightState TrafficSim::light(int junction, bool side) const {
  if (junction < 0 || static_cast<size_t>(junction) >= junctions_.size()) return LightState::green;
  const Junction& j = junctions_[static_cast<size_t>(junction)];
  if (!j.lights) return LightState::green;
  const double cycle = main_green + amber + all_red + side_green + amber + all_red;
  const double t = std::fmod(time_ + j.phase_offset, cycle);
  if (!side) {
    if (t < main_green) return LightState::green;
    if (t < main_green + amber) return LightState::amber;
    return LightState::red;
  }
  const double start = main_green + amber + all_red;
  if (t >= start && t < start + side_green) return LightState::green;
  if (t >= start + side_green && t < start + side_green + amber) return LightState::amber;
  return LightState::red;
}

namespace {
// Equals the key of cell (INT32_MIN, 0), billions of metres away, so it does not collide with a
// cell on the street.
constexpr int64_t kNoCell = INT64_MIN;
size_t cell_hash(int64_t key, size_t mask) {
  // The product's low 32 bits depend on cz alone, so the bits above them are used, where cx counts
  // too. The mask works only for table sizes that are powers of two.
  return static_cast<size_t>((static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}
}  // namespace

// Linear probing: a key sits in its hash slot or in the run of used slots after it, so an empty
// slot proves it absent. The loop ends because the table keeps empty slots; the table must exist
// before this is called.
const TrafficSim::Cell* TrafficSim::find_cell(int64_t key) const {
  const size_t mask = cells_.size() - 1;
  for (size_t i = cell_hash(key, mask);; i = (i + 1) & mask) {
    const Cell& c = cells_[i];
    if (c.key == key) return &c;
    if (c.key == kNoCell) return nullptr;
  }
}

void TrafficSim::index_grid() {
  // At most half full, so a probe ends soon; grown, never shrunk, so a step allocates nothing.
  size_t size = 64;
  while (size < 2 * circles_.size()) size *= 2;
  // Sizes double from 64, so 100 circles need 256 slots, and the size remains a power of two as
  // the masks require.
  if (cells_.size() < size) cells_.resize(size);
  std::fill(cells_.begin(), cells_.end(), Cell{kNoCell, 0, 0});
  const size_t mask = cells_.size() - 1;
  circle_cell_.resize(circles_.size());
  for (size_t n = 0; n < circles_.size(); ++n) {
    const int64_t key = cell_key(cell_of(circles_[n].x), cell_of(circles_[n].z));
    size_t i = cell_hash(key, mask);
    while (cells_[i].key != key && cells_[i].key != kNoCell) i = (i + 1) & mask;
    cells_[i].key = key;
    cells_[i].count++;
    circle_cell_[n] = static_cast<uint32_t>(i);
  }
  uint32_t at = 0;
  // Counts become start positions: 2, 0 and 3 give 0, 2 and 2. count is then zeroed to serve as
  // the write cursor of the next loop, which brings it back to its old value. Circles keep their
  // order within a cell.
  for (Cell& c : cells_) {
    c.begin = at;
    at += c.count;
    c.count = 0;
  }
  by_cell_.resize(circles_.size());
  for (size_t n = 0; n < circles_.size(); ++n) {
    Cell& c = cells_[circle_cell_[n]];
    by_cell_[c.begin + c.count++] = static_cast<uint32_t>(n);
  }
}

// Hands over each circle of the nine cells, near or not, so the caller has to test the distance.
// Nothing is found before the first rebuild_grid(), and f must not rebuild the grid while it is
// being walked.
template <class F>
void TrafficSim::grid_near(float x, float z, F&& f) const {
  if (cells_.empty()) return;
  const int cx = cell_of(x), cz = cell_of(z);
  for (int dx = -1; dx <= 1; ++dx)
    for (int dz = -1; dz <= 1; ++dz) {
      const Cell* cell = find_cell(cell_key(cx + dx, cz + dz));
      if (!cell) continue;
      for (uint32_t k = cell->begin; k < cell->begin + cell->count; ++k) f(circles_[by_cell_[k]]);
    }
}

// The owner tells who a circle belongs to: a positive vehicle id, -1 for the bus, -2 - i for the
// person at index i, and -1000000 for others_. The grid is a snapshot, and people_ must not be
// reordered while it is in use.
void TrafficSim::rebuild_grid(const BusOnRoad& bus) {
  circles_.clear();
  auto grid_add = [this](Circle c) { circles_.push_back(c); };
  for (const Vehicle& v : vehicles_) {
    // At least two circles, so n - 1 is not zero. A body of 4.5 by 1.8 m gets three, at -1.35, 0
    // and 1.35 m from its middle, the end ones touching its front and rear.
    const int n = std::max(2, static_cast<int>(std::ceil(v.shape.length / 1.8f)));
    for (int k = 0; k < n; ++k) {
      const float along = -v.shape.length / 2 + v.shape.width / 2 +
                          (v.shape.length - v.shape.width) * static_cast<float>(k) / static_cast<float>(n - 1);
      const Vec3 p = v.position + v.heading * along;
      grid_add({p.x, p.z, v.shape.width / 2, v.id, v.v});
    }
  }
  if (bus.present) {
    const float len = 2 * bus.half_length;
    const int n = std::max(2, static_cast<int>(std::ceil(len / 1.6f)));
    for (int k = 0; k < n; ++k) {
      const float along = -bus.half_length + bus.half_width +
                          (len - 2 * bus.half_width) * static_cast<float>(k) / static_cast<float>(n - 1);
      const Vec3 p = bus.centre + bus.forward * along;
      grid_add({p.x, p.z, bus.half_width, -1, bus.speed});
    }
  }
  for (size_t i = 0; i < people_.size(); ++i)
    grid_add({people_[i].position.x, people_[i].position.z, kPersonRadius, -2 - static_cast<int>(i), 0});
  for (const Vec3& o : others_) grid_add({o.x, o.z, kPersonRadius, -1000000, 0});
  index_grid();
}

void TrafficSim::pose(Vehicle& v) const {
  const Lane& l = lanes_[static_cast<size_t>(v.lane)];
  // Both axles on the lane, the body on the chord between them, as a real vehicle's wheels run:
  // a long body then cuts a little inside a bend instead of swinging its ends over the next lane.
  const float axle = v.shape.length * 0.35f;
  const Vec3 front = l.path.extended(v.s + axle), rear = l.path.extended(v.s - axle);
  Vec3 h = flat(front - rear);
  // With the axles on one spot there is no chord to take a direction from, so the lane's own point
  // and tangent are used rather than normalizing a zero vector.
  if (flat_len(h) < 1e-3f) {
    v.position = l.path.at(v.s);
    h = l.path.tangent(v.s);
  } else {
    v.position = (front + rear) * 0.5f;
  }
  v.heading = normalize(h);
}

// Tells whether a driver at a give-way line may go, by looking at each vehicle on the lanes it
// conflicts with. d is how far a vehicle's front is from a point 6 m before the junction's centre.
bool TrafficSim::way_clear(const StopLine& st, int self) const {
  for (size_t k = 0; k < st.conflicts.size(); ++k) {
    const int cl = st.conflicts[k];
    const float at = st.conflict_s[k];
    for (const Vehicle& o : vehicles_) {
      if (o.id == self || o.lane != cl) continue;
      if (at < 0) return false;  // someone turning in the box
      const float d = at - (o.s + o.shape.length / 2) - 6.0f;  // to the box's near edge
      // A 4 m vehicle with the centre at 100 m counts as through once its front is past 110 m,
      // which puts its rear 6 m beyond the centre.
      if (d < -(o.shape.length + 12.0f)) continue;              // gone through
      if (d <= 0) return false;
      // One that stands a metre or more before the box is held by something, such as its own red
      // light, and waiting for it could hold both sides for good.
      if (o.v < 0.3f) {
        if (d < 1.0f) return false;
        continue;
      }
      // Both limits must be met: 40 m away at 10 m/s is 4 s and blocks, 50 m away at 5 m/s is 10 s
      // and does not.
      if (d < 55.0f && d / o.v < 7.0f) return false;
    }
  }
  // The bus on the main road near the junction.
  (void)self;
  return true;
}

bool TrafficSim::stop_line_active(const StopLine& st, float v, float dist, int vehicle_id) const {
  switch (st.kind) {
    case StopLine::signal: {
      const LightState ls = light(st.junction, st.side);
      if (ls == LightState::red) return true;
      // On amber only those stop who can do so at 3 m/s² by the line, with half a metre of grace:
      // 10 m/s needs 16.7 m, so a driver 20 m away stops and one 10 m away drives on.
      if (ls == LightState::amber) return v * v / (2 * 3.0f) < dist + 0.5f;
      return false;
    }
    case StopLine::zebra: {
      const Crossing& c = crossings_[static_cast<size_t>(st.crossing)];
      if (c.occupied) return true;
      // Someone waiting holds only drivers who can brake comfortably; the rest go on, and
      // crossing_clear() makes the person wait for them. Once someone is on the crossing, the line
      // holds whatever the distance.
      if (c.requested) return v * v / (2 * comfort_brake) < dist - 0.5f;
      return false;
    }
    case StopLine::give_way: {
      // A green side light is only the first test: the conflicting lanes and the bus are still
      // looked at, as at a junction without lights.
      if (junctions_[static_cast<size_t>(st.junction)].lights && light(st.junction, true) != LightState::green)
        return true;
      if (!way_clear(st, vehicle_id)) return true;
      // Filled by step() before the vehicles move, with one entry for each junction.
      return !bus_clear_of_junction_[static_cast<size_t>(st.junction)];
    }
  }
  return false;
}

// Gives the free distance from the vehicle's front, at most horizon, to the first obstacle or
// active stop line. at_line says which of the two it was; leader_speed is the obstacle's speed and
// stays 0 at a line.
float TrafficSim::vehicle_gap(const Vehicle& v, float horizon, float* leader_speed, bool* at_line) const {
  *leader_speed = 0;
  *at_line = false;
  const float half = v.shape.length / 2;
  const float reach = v.shape.width / 2 + 0.25f;
  float gap = horizon;
  // Walk the path ahead from the centre: this lane, the turn it will take, the lane after.
  int lane = v.lane;
  float s = v.s;
  int exit = v.exit;
  float walked = 0;       // m from the centre
  float last_free = half; // m from the centre of the last clear point looked at
  float next_sample = half + 0.5f;
  // One buffer shared with free_distance() saves allocating on each call, which also means the two
  // must not run at the same time on different threads.
  std::vector<Circle>& near = near_scratch_;
  int near_cx = INT32_MIN, near_cz = INT32_MIN;
  size_t hint = 0;
  while (walked < horizon + half) {
    const Lane& l = lanes_[static_cast<size_t>(lane)];
    // Where this lane's part of the path ends.
    float end = l.path.length();
    int next_lane = l.next;
    float next_s = l.next_s;
    // A turn counts only once chosen and still ahead. Without one the path runs to the lane's end
    // and on into its next lane.
    if (exit >= 0 && static_cast<size_t>(exit) < l.exits.size() && l.exits[static_cast<size_t>(exit)].at >= s) {
      end = l.exits[static_cast<size_t>(exit)].at;
      next_lane = l.exits[static_cast<size_t>(exit)].lane;
      next_s = 0;
    } else if (l.must_exit && !l.exits.empty()) {
      // Undecided at a junction's end: the first way out stands for all of them.
      end = l.exits.front().at;
      next_lane = l.exits.front().lane;
      next_s = 0;
    }
    // Stop lines on this part.
    for (const StopLine& st : l.stops) {
      // The 0.1 m of slack keeps a line in force for a vehicle whose front stands on it or a hair
      // beyond, so rounding does not release it.
      if (st.s < s - half - 0.1f || st.s > end) continue;
      const float from_front = walked + (st.s - s) - half;
      if (from_front < -0.1f || from_front > gap) continue;
      if (stop_line_active(st, v.v, from_front, v.id)) {
        gap = std::max(0.0f, from_front);
        *at_line = true;
      }
    }
    // Obstacles on this part.
    while (next_sample < walked + (end - s) && next_sample < gap + half) {
      const Vec3 p = l.path.at(s + (next_sample - walked), hint);
      // Samples a metre and a half apart mostly share their cells: gather each block once, and
      // of it only what is within reach of some point of the sample's cell (in the block's order,
      // so the first met is the same), a centimetre to spare for rounding.
      const int cx = cell_of(p.x), cz = cell_of(p.z);
      if (cx != near_cx || cz != near_cz) {
        near_cx = cx;
        near_cz = cz;
        near.clear();
        const float x0 = static_cast<float>(cx) * kCell, z0 = static_cast<float>(cz) * kCell;
        grid_near(p.x, p.z, [&](const Circle& c) {
          if (c.owner == v.id) return;
          const float dx = std::max({0.0f, x0 - c.x, c.x - (x0 + kCell)});
          const float dz = std::max({0.0f, z0 - c.z, c.z - (z0 + kCell)});
          const float r = reach + c.r + 0.01f;
          if (dx * dx + dz * dz < r * r) near.push_back(c);
        });
      }
      bool hit = false;
      float hit_speed = 0;
      for (const Circle& c : near)
        if ((c.x - p.x) * (c.x - p.x) + (c.z - p.z) * (c.z - p.z) < (reach + c.r) * (reach + c.r)) {
          hit = true;
          hit_speed = c.speed;
          break;
        }
      if (hit) {
        // Measured to the last clear sample, so the answer errs on the short side: with half =
        // 2.25 the samples are at 2.75, 4.25 and 5.75, and a hit at 5.75 gives 4.25 - 2.25 = 2 m.
        // A hit at the first sample gives 0.
        const float to_hit = std::max(0.0f, last_free - half);
        if (to_hit < gap) {
          gap = to_hit;
          *leader_speed = hit_speed;
          *at_line = false;
        }
        return gap;
      }
      last_free = next_sample;
      next_sample += kSample;
    }
    walked += end - s;
    if (next_lane < 0 || walked >= gap + half) break;
    lane = next_lane;
    s = next_s;
    exit = -1;
    hint = 0;
  }
  return gap;
}

// Vehicles move one after another against circles taken before any of them moved, while
// way_clear() reads the live list. Removal waits until after the loop, so the list does not change
// under it.
void TrafficSim::step_vehicles(float dt, const BusOnRoad& bus) {
  (void)bus;
  for (Vehicle& v : vehicles_) {
    Lane* l = &lanes_[static_cast<size_t>(v.lane)];
    // Decide the next turn a little before it.
    if (v.exit == -2) {
      // exit holds the decision: 0 or more is the exit to take, -2 is undecided, and -3 - e means
      // driving past exit e, so -4 stands for exit 1.
      for (size_t e = 0; e < l->exits.size(); ++e) {
        if (l->exits[e].at < v.s) continue;
        if (l->exits[e].at - v.s > kDecideAhead) break;
        if (l->must_exit) {
          float total = 0;
          for (auto& x : l->exits) total += x.weight;
          float pick = rng_.uniform() * total, sum = 0;
          // The last exit is the fallback if rounding leaves the running sum just below the pick.
          v.exit = static_cast<int>(l->exits.size()) - 1;
          for (size_t k = 0; k < l->exits.size(); ++k) {
            sum += l->exits[k].weight;
            if (pick < sum) { v.exit = static_cast<int>(k); break; }
          }
        } else {
          // Passing by is stored as well. Otherwise the chance would be drawn again on each step
          // of the approach and nearly everyone would end up turning.
          v.exit = rng_.uniform() < l->exits[e].weight ? static_cast<int>(e) : -3 - static_cast<int>(e);
        }
        break;
      }
    }
    // Free speed: the lane's, slowing ahead of a turn.
    float v0 = l->speed * v.shape.speed_factor;
    if (v.exit >= 0) {
      const float d = l->exits[static_cast<size_t>(v.exit)].at - v.s;
      // The highest speed from which comfortable braking still reaches the turning speed at the
      // exit, from v² = u² + 2ad. At the exit itself d is 0 and the limit is 4.5 m/s.
      v0 = std::min(v0, std::sqrt(kTurnSpeed * kTurnSpeed + 2 * comfort_brake * std::max(0.0f, d)));
    }
    const float horizon = std::max(15.0f, v.v * time_gap * 2 + v.v * v.v / (2 * comfort_brake) + 12);
    float lead_v = 0;
    bool at_line = false;
    float gap = vehicle_gap(v, horizon, &lead_v, &at_line);
    // A stop line is driven up to; a vehicle or a person is kept the standstill gap from.
    const float keep = at_line ? 0.0f : kKeepClear;
    // The model comes to rest min_gap short of what it follows. Lengthening the gap by min_gap - 1
    // makes that 1 m before a line, and the hard limit further down takes the extra off again.
    if (at_line) gap += min_gap - 1.0f;
    // The intelligent driver model: free road term and interaction term.
    float acc;
    if (gap >= horizon - 1e-3f) {
      acc = accel * (1 - std::pow(v.v / std::max(v0, 0.1f), 4.0f));
    } else {
      const float dv = v.v - lead_v;
      // The wanted gap grows with speed and with the rate of closing in. The max keeps a leader
      // who is pulling away from bringing it below min_gap.
      const float want = min_gap + std::max(0.0f, v.v * time_gap + v.v * dv / (2 * std::sqrt(accel * comfort_brake)));
      const float g = std::max(gap, 0.1f);
      acc = accel * (1 - std::pow(v.v / std::max(v0, 0.1f), 4.0f) - (want / g) * (want / g));
    }
    acc = std::clamp(acc, -8.0f, accel);
    v.v = std::max(0.0f, v.v + acc * dt);
    float ds = v.v * dt;
    // Whatever the model says, the front never closes in on what is ahead.
    const float room = std::max(0.0f, gap - keep - (at_line ? min_gap - 1.0f : 0.0f));
    if (ds > room) {
      ds = room;
      // The speed is set to what was really driven, or the next step would start from a speed the
      // vehicle does not have. This is reached only with dt above 0, since otherwise ds is 0.
      v.v = ds / dt;
    }
    v.stuck = v.v < 0.05f ? v.stuck + dt : 0;
    v.s += ds;
    // Turns and lane ends.
    for (int guard = 0; guard < 4; ++guard) {
      // A long step can cross more than one lane boundary, so the checks repeat after each change,
      // at most four times. The distance driven beyond the boundary is carried over: an exit at 95
      // m passed at 95.4 starts the new lane at 0.4.
      l = &lanes_[static_cast<size_t>(v.lane)];
      if (v.exit >= 0 && v.s >= l->exits[static_cast<size_t>(v.exit)].at) {
        const Exit& e = l->exits[static_cast<size_t>(v.exit)];
        const float over = v.s - e.at;
        l->count--;
        v.lane = e.lane;
        v.s = over;
        v.exit = -2;
        lanes_[static_cast<size_t>(v.lane)].count++;
        continue;
      }
      if (v.exit <= -3 && v.s >= l->exits[static_cast<size_t>(-3 - v.exit)].at) {
        v.exit = -2;  // passed the turn it did not take
        continue;
      }
      if (v.s >= l->path.length() && l->next >= 0) {
        const float over = v.s - l->path.length();
        l->count--;
        v.s = l->next_s + over;
        v.lane = l->next;
        v.exit = -2;
        lanes_[static_cast<size_t>(v.lane)].count++;
        continue;
      }
      break;
    }
    pose(v);
  }
  // Gone: off the end of the street, or stuck far from the bus for long.
  auto gone = [&](const Vehicle& v) {
    const Lane& l = lanes_[static_cast<size_t>(v.lane)];
    // A lane without a next one lets its vehicles run past the end, and this is where they leave
    // the street.
    if (l.next < 0 && !l.must_exit && v.s >= l.path.length()) return true;
    const bool far = !bus.present || flat_len(v.position - bus.centre) > hidden_distance;
    return far && v.stuck > 40.0f;
  };
  // The counts are lowered while the vehicles still exist. gone() must give the same answer in
  // both passes, which it does because it does not look at count.
  for (const Vehicle& v : vehicles_)
    if (gone(v)) lanes_[static_cast<size_t>(v.lane)].count--;
  std::erase_if(vehicles_, gone);
}

bool TrafficSim::hidden_from(Vec3 p, const BusOnRoad& bus) const {
  if (!bus.present) return true;
  const Vec3 rel = flat(p - bus.centre);
  if (flat_len(rel) > hidden_distance) return true;
  // Behind the bus, where the chase camera does not look.
  return dot(rel, bus.forward) < -(bus.half_length + 9.0f);
}

// Adds at most one vehicle to a lane in a call, and only where hidden_from() holds, so that none
// appears in view. populate() uses the same measure of vehicles per 100 m.
void TrafficSim::spawn(const BusOnRoad& bus) {
  for (size_t li = 0; li < lanes_.size(); ++li) {
    Lane& l = lanes_[li];
    if (l.spawn_rate <= 0) continue;
    if (l.spawn_timer > 0) continue;
    const float want = l.spawn_rate * l.path.length() / 100.0f;
    if (static_cast<float>(l.count) >= want) continue;
    const Vec3 start = l.path.at(3.0f);
    if (!hidden_from(start, bus)) continue;
    // If the place is taken the timer stays at zero, so the lane tries again on the next step.
    if (add_vehicle(static_cast<int>(li), 3.0f, l.speed * 0.6f, -1) >= 0) {
      // Then a pause, so they come in ones and twos rather than in a queue.
      l.spawn_timer = rng_.range(1.5f, 6.0f);
      rebuild_grid(bus);
    }
  }
}

bool TrafficSim::in_bus(Vec3 p, const BusOnRoad& bus, float margin) const {
  if (!bus.present) return false;
  const Vec3 rel = flat(p - bus.centre);
  return std::fabs(dot(rel, bus.forward)) < bus.half_length + margin &&
         std::fabs(dot(rel, right_of(bus.forward))) < bus.half_width + margin;
}

// Looks only at people and others_, whose owners are -2 or less; vehicles are left out and the bus
// has its own test. self is an index into people_, not an id, and clearance must stay below a
// cell's width.
bool TrafficSim::person_free(Vec3 at, int self, const BusOnRoad& bus, float clearance) const {
  if (in_bus(at, bus, 0.6f)) return false;
  bool free = true;
  grid_near(at.x, at.z, [&](const Circle& c) {
    if (!free || c.owner == -2 - self || c.owner > -2) return;
    const float dx = c.x - at.x, dz = c.z - at.z;
    // Plainly clear without the careful root; near the edge, the same test as ever.
    if (dx * dx + dz * dz > (clearance + 0.01f) * (clearance + 0.01f)) return;
    if (std::hypot(dx, dz) < clearance) free = false;
  });
  return free;
}

bool TrafficSim::crossing_clear(const Crossing& c, const BusOnRoad& bus) const {
  for (auto& [lane, line] : c.lanes) {
    for (const Vehicle& v : vehicles_) {
      if (v.lane != lane) continue;
      const float d = line - (v.s + v.shape.length / 2);
      // The line is 3 m before the crossing's middle, so a vehicle counts as over once its rear is
      // 3.5 m past the middle.
      if (d < -(v.shape.length + 6.5f)) continue;  // gone over
      if (d < -0.3f) return false;                 // on it
      if (v.v < 0.3f) continue;                    // waiting before it
      // Room to stop gently at 1.5 m/s² plus 4 m: at 10 m/s that is 33.3 + 4, so a vehicle nearer
      // than 37.3 m keeps people waiting.
      if (d < v.v * v.v / (2 * 1.5f) + 4.0f) return false;
    }
  }
  if (bus.present) {
    // Worked out by step() before the people move, so this must not be asked with a bus whose
    // position step() has not yet seen.
    const float s = bus_s_, lat = bus_lat_;
    if (std::fabs(lat) < plan_.road_half + 2.0f) {
      const float sign = dot(bus.forward, centre_.tangent(s)) >= 0 ? 1.0f : -1.0f;
      const float lo = s - bus.half_length, hi = s + bus.half_length;
      if (hi > c.at - 2.5f && lo < c.at + 2.5f) return false;  // over it
      // The distance from the bus's leading end to 3 m before the crossing, whichever way it faces
      // along the centre line. It is negative once the bus is past, and then no longer counts.
      const float d = sign > 0 ? (c.at - 3.0f) - hi : lo - (c.at + 3.0f);
      if (d > 0 && bus.speed > 0.3f && d < bus.speed * bus.speed / (2 * 1.2f) + 5.0f) return false;
    }
  }
  return true;
}

// Each person runs through fixed states: walking, to the kerb, waiting, crossing, from the kerb
// and walking again, or turning round at the end of a stretch. The crossings' flags are rebuilt
// from these states on each call, so none outlives the person who raised it.
void TrafficSim::step_people(float dt, const BusOnRoad& bus) {
  for (Crossing& c : crossings_) c.occupied = c.requested = false;
  for (const Pedestrian& p : people_) {
    if (p.crossing < 0) continue;
    if (p.state == Pedestrian::on_crossing) crossings_[static_cast<size_t>(p.crossing)].occupied = true;
    if (p.state == Pedestrian::waiting) crossings_[static_cast<size_t>(p.crossing)].requested = true;
  }
  for (size_t i = 0; i < people_.size(); ++i) {
    Pedestrian& p = people_[i];
    const int self = static_cast<int>(i);
    const float step = p.speed * dt;
    p.moving = false;
    // A bus on top of someone (driven onto the pavement): step back out of its way.
    if (in_bus(p.position, bus, 0.3f)) {
      const Vec3 rel = flat(p.position - bus.centre);
      const Vec3 side = right_of(bus.forward);
      const Vec3 away = dot(rel, side) >= 0 ? side : side * -1.0f;
      p.position = p.position + away * (2.0f * dt);
      p.heading = away;
      p.moving = true;
      continue;
    }
    // Takes one step towards the goal and returns true on arrival, landing exactly on it. If
    // someone is in the way the person only faces the goal and tries again on the next step.
    auto walk_to = [&](Vec3 goal) {
      Vec3 d = flat(goal - p.position);
      const float len = flat_len(d);
      if (len < 1e-4f) return true;
      const Vec3 dir = d * (1.0f / len);
      const Vec3 next = len <= step ? goal : p.position + dir * step;
      p.heading = dir;
      if (!person_free(next + dir * 0.35f, self, bus, 0.75f)) return false;
      p.position = next;
      p.moving = true;
      return len <= step;
    };
    const Walkway& w = walkways_[static_cast<size_t>(p.walkway)];
    switch (p.state) {
      case Pedestrian::walking: {
        const float next_s = p.s + step * static_cast<float>(p.dir);
        if (walk_blocked(w, p.dir, p.s + 0.6f * static_cast<float>(p.dir))) {
          // The end of its stretch: turn round onto the other side of the walkway.
          Pedestrian other = p;
          // A copy facing the other way is used to find the spot across the line. The person's own
          // dir changes only on arrival there, and if that side is blocked too they stay put.
          other.dir = -p.dir;
          if (!walk_blocked(w, other.dir, p.s)) {
            p.state = Pedestrian::turning;
            p.goal = walk_point(other, p.s);
          }
          break;
        }
        // A crossing here: some go over.
        for (size_t ci = 0; ci < crossings_.size(); ++ci) {
          const Crossing& c = crossings_[ci];
          const int side = c.walkway[0] == p.walkway ? 0 : c.walkway[1] == p.walkway ? 1 : -1;
          if (side < 0) continue;
          const float cs = c.walkway_s[side];
          // The product is zero or negative when this step reaches or passes the crossing, as from
          // 9.99 to 10.02 with cs = 10. Someone standing exactly on it is left out, so a person
          // who has just come over is not asked again at once.
          if ((p.s - cs) * (next_s - cs) <= 0 && p.s != cs) {
            if (rng_.uniform() < 0.6f) {
              p.state = Pedestrian::to_kerb;
              p.crossing = static_cast<int>(ci);
              p.side = side;
              p.goal = c.kerb[side];
            }
          }
        }
        if (p.state != Pedestrian::walking) break;
        const Vec3 next = walk_point(p, next_s);
        const Vec3 dir = normalize(flat(next - p.position));
        if (flat_len(dir) > 0) p.heading = dir;
        if (person_free(next + p.heading * 0.35f, self, bus, 0.75f)) {
          p.s = next_s;
          p.position = next;
          p.moving = true;
        }
        break;
      }
      case Pedestrian::turning:
        if (walk_to(p.goal)) {
          p.dir = -p.dir;
          p.state = Pedestrian::walking;
        }
        break;
      case Pedestrian::to_kerb:
        if (walk_to(p.goal)) {
          p.state = Pedestrian::waiting;
          p.wait = 0;
        }
        break;
      case Pedestrian::waiting: {
        Crossing& c = crossings_[static_cast<size_t>(p.crossing)];
        p.wait += dt;
        p.heading = normalize(flat(c.far[p.side] - c.kerb[p.side]));
        if (p.wait > 1.0f && crossing_clear(c, bus)) {
          p.state = Pedestrian::on_crossing;
          p.goal = c.far[p.side];  // over along its own line
          // Raised at once rather than on the next call, so the vehicles that move later in this
          // same step already stop for it.
          c.occupied = true;
        }
        break;
      }
      case Pedestrian::on_crossing:
        if (walk_to(p.goal)) {
          const Crossing& c = crossings_[static_cast<size_t>(p.crossing)];
          const int to = 1 - p.side;
          p.walkway = c.walkway[to];
          p.s = c.walkway_s[to];
          p.dir = rng_.uniform() < 0.5f ? 1 : -1;
          const Walkway& nw = walkways_[static_cast<size_t>(p.walkway)];
          // The direction has to be settled before the goal is set, as walk_point() picks the side
          // of the line from dir.
          if (walk_blocked(nw, p.dir, p.s)) p.dir = -p.dir;
          p.state = Pedestrian::from_kerb;
          p.goal = walk_point(p, p.s);
        }
        break;
      case Pedestrian::from_kerb:
        if (walk_to(p.goal)) {
          p.state = Pedestrian::walking;
          p.crossing = -1;
        }
        break;
    }
  }
}

void TrafficSim::step(float dt, const BusOnRoad& bus) {
  time_ += dt;
  red_run_ = 0;
  for (Lane& l : lanes_) l.spawn_timer = std::max(0.0f, l.spawn_timer - dt);
  // Is the bus near a junction (the side streets wait for it as for any main-road vehicle)?
  bus_clear_of_junction_.assign(junctions_.size(), true);
  if (bus.present) {
    // Where the bus is along the road, once a step (the crossings ask too).
    bus_s_ = centre_.project(bus.centre, &bus_lat_);
    const float s = bus_s_;
    // The junctions do not move, so their places along the road are kept from step to step.
    // build() empties the list, which makes a new plan refill it here.
    if (junction_s_.size() != junctions_.size()) {
      junction_s_.clear();
      for (const Junction& jn : junctions_) junction_s_.push_back(centre_.project(jn.centre));
    }
    for (size_t j = 0; j < junctions_.size(); ++j) {
      const Junction& jn = junctions_[j];
      const float at = junction_s_[j];
      const Vec3 rel = flat(bus.centre - jn.centre);
      // Too far to the side of the main road to matter here, for example well down a side street.
      if (std::fabs(dot(rel, right_of(jn.along))) > jn.half_side + 2 + bus.half_length) continue;
      const float sign = dot(bus.forward, jn.along) >= 0 ? 1.0f : -1.0f;
      const float lo = s - bus.half_length, hi = s + bus.half_length;
      if (hi > at - jn.half_main - 2 && lo < at + jn.half_main + 2) {
        bus_clear_of_junction_[j] = false;
        continue;
      }
      const float d = sign > 0 ? (at - jn.half_main) - hi : lo - (at + jn.half_main);
      if (d < 0) continue;  // gone past
      // A standing bus holds the side streets only within 1.5 m of the box. A moving one does so
      // when it is both near and soon there: 50 m at 10 m/s is 5 s and blocks, at 5 m/s it is 10 s
      // and does not.
      if (bus.speed < 0.3f ? d < 1.5f : (d < 60.0f && d / bus.speed < 7.5f)) bus_clear_of_junction_[j] = false;
    }
    // Red lights the bus's front went past.
    const Vec3 front = bus.centre + bus.forward * bus.half_length;
    size_t k = 0;
    for (int m = 0; m < 2 && static_cast<size_t>(m) < lanes_.size(); ++m)
      for (const StopLine& st : lanes_[static_cast<size_t>(m)].stops) {
        if (st.kind != StopLine::signal) continue;
        if (bus_line_side_.size() <= k) bus_line_side_.push_back(-1);
        const LanePath& path = lanes_[static_cast<size_t>(m)].path;
        const Vec3 at = path.at(st.s), dir = path.tangent(st.s);
        const float side = dot(flat(front - at), dir);
        const float off = std::fabs(dot(flat(front - at), right_of(dir)));
        const bool along = dot(bus.forward, dir) > 0.5f;
        // Counts only the step in which the front goes from before the line to just past it on
        // red, going the lane's way and within 3 m to the side. The side is stored below whatever
        // the light shows, so one pass is counted once.
        if (bus_line_side_[k] < 0 && side >= 0 && side < 3.0f && off < 3.0f && along &&
            light(st.junction, false) == LightState::red)
          ++red_run_;
        bus_line_side_[k] = side;
        ++k;
      }
  }
  // People and vehicles look around in this grid. It is built again once they have moved, so that
  // spawn() tests for room against the new positions.
  rebuild_grid(bus);
  step_people(dt, bus);
  step_vehicles(dt, bus);
  rebuild_grid(bus);
  spawn(bus);
}

// Returns the metres along the path to the first obstacle or active stop line, or 1e9 if there is
// none. Obstacles are tested at the path's points and not between them, so the points must lie
// close together. is_bus leaves out the bus's own circles.
float TrafficSim::free_distance(const std::vector<Vec3>& path, float half_width, float speed, bool is_bus) const {
  float walked = 0;
  float best = 1e9f;
  // As a driver's look (vehicle_gap): the block around each cell gathered once, and of it only
  // what could be within reach of some point of that cell; a centimetre to spare for rounding.
  std::vector<Circle>& near = near_scratch_;
  int near_cx = INT32_MIN, near_cz = INT32_MIN;
  for (size_t i = 0; i < path.size(); ++i) {
    if (i > 0) walked += flat_len(path[i] - path[i - 1]);
    if (walked > best) break;
    const Vec3 p = path[i];
    const int cx = cell_of(p.x), cz = cell_of(p.z);
    if (cx != near_cx || cz != near_cz) {
      near_cx = cx;
      near_cz = cz;
      near.clear();
      const float x0 = static_cast<float>(cx) * kCell, z0 = static_cast<float>(cz) * kCell;
      grid_near(p.x, p.z, [&](const Circle& c) {
        if (is_bus && c.owner == -1) return;
        const float dx = std::max({0.0f, x0 - c.x, c.x - (x0 + kCell)});
        const float dz = std::max({0.0f, z0 - c.z, c.z - (z0 + kCell)});
        const float r = half_width + c.r + 0.25f + 0.01f;
        if (dx * dx + dz * dz < r * r) near.push_back(c);
      });
    }
    bool hit = false;
    for (const Circle& c : near) {
      const float dx = c.x - p.x, dz = c.z - p.z, reach = half_width + c.r + 0.25f;
      // Plainly out of reach without the careful root; near the edge, the same test as ever.
      if (dx * dx + dz * dz > (reach + 0.01f) * (reach + 0.01f)) continue;
      if (std::hypot(dx, dz) < reach) {
        hit = true;
        break;
      }
    }
    if (hit) {
      // A metre is taken off because the body was only found blocked at this point and may have
      // touched before it.
      best = std::min(best, std::max(0.0f, walked - 1.0f));
      break;
    }
  }
  // Lights and crossings on the main road, where the path passes them going their way.
  for (int m = 0; m < 2 && static_cast<size_t>(m) < lanes_.size(); ++m) {
    const LanePath& lp = lanes_[static_cast<size_t>(m)].path;
    for (const StopLine& st : lanes_[static_cast<size_t>(m)].stops) {
      const Vec3 at = lp.at(st.s), dir = lp.tangent(st.s);
      float along = 0;
      for (size_t i = 1; i < path.size(); ++i) {
        const Vec3 a = path[i - 1], b = path[i];
        const float seg = flat_len(b - a);
        if (seg < 1e-4f) continue;
        const Vec3 d = flat(b - a) * (1.0f / seg);
        const float t = dot(flat(at - a), d);
        // The line counts if it falls within this segment, at most 2 m to the side, with the path
        // heading within about 45 degrees of the lane. A line met while driving the other way is
        // passed over.
        if (t >= 0 && t <= seg && dot(d, dir) > 0.7f && std::fabs(dot(flat(at - a), right_of(d))) < 2.0f) {
          const float dist = along + t;
          // No vehicle has the id -1, as ids start at 1, so no one is left out of the tests on the
          // asker's behalf.
          if (dist < best && stop_line_active(st, speed, dist, -1)) best = dist;
          break;
        }
        along += seg;
      }
    }
  }
  return best;
}

}  // namespace busline
