// The bus definition's derived values, and how a scene file sets it: the Vehicle component's
// "tuning" object, one optional key per field, each checked against the range the vehicle can use,
// and "model", the record of a bus model in buses.json to start from.
#include "engine/bus_definition.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/bus_catalogue.h"
#include "engine/physics.h"
#include "engine/type_builder.h"

namespace busline {

// Four springs share the weight, and stiffness is per kg, so mass cancels out of the sag.
// Defaults: 9.81 / (4 × 25) is about 0.098 m, giving 0.5 + 0.5 - 0.098 - 0.1, about 0.80 m. The
// floor on stiffness prevents a division by zero, and a very soft spring sags no further than its
// travel.
float BusDefinition::ride_height() const {
  float sag = 9.81f / (4.0f * std::max(suspension_stiffness, 1e-3f));
  return wheel_radius + suspension_rest_length - std::min(sag, suspension_max_travel) - suspension_top_y;
}

// Blends from the standing lock to the top-speed lock by the share of top speed reached. Defaults:
// 60 km/h is 16.7 m/s, so at 8.33 m/s the share is 0.5 and the lock 21.3 degrees, about 0.37 rad.
// Reversing counts by its absolute speed, and beyond top speed the lock shrinks no further.
float BusDefinition::lock_at(float speed) const {
  const float top = std::max(top_speed_kmh / 3.6f, 0.1f);
  const float share = std::clamp(std::fabs(speed) / top, 0.0f, 1.0f);
  const float standing = max_steer_degrees * kDegToRad, at_top = steer_degrees_at_top_speed * kDegToRad;
  return standing + (at_top - standing) * share;
}

namespace {

constexpr float kAny = std::numeric_limits<float>::infinity();

/// One number of the definition as a scene names it, with the values the vehicle can work with.
struct NumberField {
  const char* key;
  // A pointer to member, so one loop in apply_tuning can read and write whichever field the key
  // names.
  float BusDefinition::*member;
  float low, high;
  bool above_low;  ///< true: low itself is refused
};

// Every key a scene may give, in the order of the struct. The first eight are the original ones.
constexpr NumberField kNumbers[] = {
    {"mass", &BusDefinition::mass, 0, kAny, true},
    {"wheel_radius", &BusDefinition::wheel_radius, 0, kAny, true},
    {"max_engine_force", &BusDefinition::max_engine_force, 0, kAny, false},
    {"max_brake_force", &BusDefinition::max_brake_force, 0, kAny, false},
    {"max_steer_degrees", &BusDefinition::max_steer_degrees, 0, 89, true},
    {"top_speed_kmh", &BusDefinition::top_speed_kmh, 0, kAny, true},
    {"reverse_speed_kmh", &BusDefinition::reverse_speed_kmh, 0, kAny, true},
    {"chassis_lift", &BusDefinition::chassis_lift, -kAny, kAny, false},
    {"wheel_half_track", &BusDefinition::wheel_half_track, 0, kAny, true},
    {"front_axle_z", &BusDefinition::front_axle_z, -kAny, kAny, false},
    {"rear_axle_z", &BusDefinition::rear_axle_z, -kAny, kAny, false},
    {"suspension_top_y", &BusDefinition::suspension_top_y, -kAny, kAny, false},
    {"suspension_rest_length", &BusDefinition::suspension_rest_length, 0, kAny, true},
    {"suspension_max_travel", &BusDefinition::suspension_max_travel, 0, kAny, true},
    {"suspension_stiffness", &BusDefinition::suspension_stiffness, 0, kAny, true},
    {"damping_compression", &BusDefinition::damping_compression, 0, kAny, false},
    {"damping_relaxation", &BusDefinition::damping_relaxation, 0, kAny, false},
    {"max_suspension_force", &BusDefinition::max_suspension_force, 0, kAny, true},
    {"friction_slip", &BusDefinition::friction_slip, 0, kAny, true},
    {"roll_influence", &BusDefinition::roll_influence, 0, 1, false},
    {"reverse_force_ratio", &BusDefinition::reverse_force_ratio, 0, 1, false},
    {"handbrake_force", &BusDefinition::handbrake_force, 0, kAny, false},
    {"rolling_resistance", &BusDefinition::rolling_resistance, 0, kAny, false},
    {"steer_degrees_at_top_speed", &BusDefinition::steer_degrees_at_top_speed, 0, 89, false},
    {"steer_rate_degrees", &BusDefinition::steer_rate_degrees, 0, kAny, true},
    {"reverse_switch_kmh", &BusDefinition::reverse_switch_kmh, 0, kAny, false},
};

// Words the limits to agree with in_range: mass reads "above 0", max_steer_degrees "above 0 and up
// to 89", roll_influence "from 0 to 1".
std::string range_text(const NumberField& f) {
  auto num = [](float v) { return detail::format_float(v); };
  if (f.high == kAny) return std::string(f.above_low ? "above " : "at least ") + num(f.low);
  return (f.above_low ? "above " + num(f.low) + " and up to " : "from " + num(f.low) + " to ") + num(f.high);
}

// NaN fails the comparisons and is refused. A mass of 0 is refused through `above_low`, while a
// max_engine_force of 0 passes.
bool in_range(const NumberField& f, float v) {
  return (f.above_low ? v > f.low : v >= f.low) && v <= f.high;
}

}  // namespace

// Keys not given leave `out` as it was, and a refused value is skipped while the remaining keys
// are still applied. `out` can therefore be partly changed after a failure, so callers must look
// at the errors in `ctx`.
void apply_tuning(BusDefinition& out, const nlohmann::ordered_json& j, LoadContext& ctx) {
  if (!j.is_object()) return ctx.error("expected an object of tuning values");
  // Each key below overwrites ctx.field, so the caller's place is kept to build the full names and
  // is put back at the end.
  const std::string base = ctx.field;
  // A model first: its record's whole definition, which the other keys then adjust.
  if (j.contains("model")) {
    ctx.field = base + ".model";
    const nlohmann::ordered_json& m = j["model"];
    const BusCatalogue& catalogue = bus_catalogue();
    if (!m.is_string()) {
      ctx.error("expected the name of a bus model, got " + m.dump());
    } else if (const BusRecord* r = catalogue.find(m.get<std::string>())) {
      // Replaces every field, which is why this precedes the loop: a "mass" written before "model"
      // in the file still wins.
      out = r->definition;
    } else if (!catalogue.errors.empty()) {
      // With an unreadable catalogue no name can match, so the file's own first problem is
      // reported instead of an empty list of known models.
      ctx.error("no bus models: " + catalogue.errors.front());
    } else {
      std::string known;
      for (const BusRecord& b : catalogue.buses) known += (known.empty() ? "" : ", ") + b.model;
      ctx.error("no bus model \"" + m.get<std::string>() + "\" in buses.json (known: " + known + ")");
    }
  }
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    if (key == "model") continue;
    ctx.field = base + "." + key;
    if (key == "half_extents") {
      Vec3 v = out.half_extents;
      // load returns nothing and reports through `ctx`; a grown error count means it has already
      // complained, so the size check is skipped and the key gets one message.
      const size_t before = ctx.errors().size();
      FieldCodec<Vec3>::load(v, *it, ctx);
      if (ctx.errors().size() != before) continue;
      // Written as a negated whole so that a NaN, for which v.x > 0 is false, is refused too.
      if (!(v.x > 0 && v.y > 0 && v.z > 0 && std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)))
        ctx.error("expected three sizes above 0, got " + FieldCodec<Vec3>::to_text(v));
      else
        out.half_extents = v;
      continue;
    }
    const NumberField* f = std::find_if(std::begin(kNumbers), std::end(kNumbers),
                                        [&](const NumberField& n) { return key == n.key; });
    if (f == std::end(kNumbers)) {
      ctx.error("unknown tuning value");
      continue;
    }
    // Works on a copy, so a value that fails to load or lies out of range never reaches the
    // definition.
    float v = out.*(f->member);
    const size_t before = ctx.errors().size();
    FieldCodec<float>::load(v, *it, ctx);
    if (ctx.errors().size() != before) continue;
    if (!in_range(*f, v))
      ctx.error("expected a number " + range_text(*f) + ", got " + FieldCodec<float>::to_text(v));
    else
      out.*(f->member) = v;
  }
  // Checked after all the keys, because either axle may have been moved, or both. With the default
  // rear axle at -2.7, a front_axle_z of -3 is refused. A positive wheelbase is what
  // turning_circle relies on.
  ctx.field = base + ".front_axle_z";
  if (!(out.front_axle_z > out.rear_axle_z))
    ctx.error("the front axle must lie ahead of the rear axle (rear_axle_z " +
              FieldCodec<float>::to_text(out.rear_axle_z) + ")");
  ctx.field = base;
}

// Lets a BusDefinition be read wherever a FieldCodec is used, by the same apply_tuning that serves
// catalogue records. A specialization must be declared before its first use, so it stands above
// the component registration.
template <>
struct FieldCodec<BusDefinition> {
  static void load(BusDefinition& out, const nlohmann::ordered_json& j, LoadContext& ctx) {
    apply_tuning(out, j, ctx);
  }
  // A short figure for display, the top speed alone; the definition cannot be rebuilt from it.
  static std::string to_text(const BusDefinition& v) { return FieldCodec<float>::to_text(v.top_speed_kmh); }
};

}  // namespace busline

using namespace busline;

// The strings are the names that scene files and scripts use; changing one breaks them even if the
// member keeps its name.
BUSLINE_COMPONENT(Vehicle) {
  t.field("tuning", &Vehicle::tuning);
  t.field("controls", &Vehicle::controls);
  t.field("wheels", &Vehicle::wheels);
  // Reported by the platform after each step; scene files leave it out, scripts read it.
  t.field("speed_kmh", &Vehicle::speed_kmh);
  t.field("forward_kmh", &Vehicle::forward_kmh);
  t.field("speed_cap_kmh", &Vehicle::speed_cap_kmh);
}
