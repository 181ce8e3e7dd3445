// Reading assets/buses.json: every problem of the file named with its place, like a scene's.
#include "engine/bus_catalogue.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/asset_paths.h"
#include "engine/file_ops.h"
#include "engine/load_context.h"
#include "engine/log.h"
#include "engine/type_builder.h"

namespace busline {

namespace {

constexpr std::size_t kMaxCatalogueBytes = 1 << 20;
constexpr std::size_t kMaxBuses = 64;

using Json = nlohmann::ordered_json;

/// A number of a record's body, 0 to 100 m (above 0 unless `may_be_zero`).
void body_number(const Json& body, const char* key, float& out, LoadContext& ctx, bool may_be_zero = false) {
  ctx.field = std::string("body.") + key;
  // An absent measure is no error: `out` keeps the default that BusBody gave it.
  if (!body.contains(key)) return;
  const Json& v = body[key];
  // is_number stands first because get<double> throws on a string or an object. With `may_be_zero`
  // a door_z of 0 passes, while a length of 0 is refused.
  if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0 ||
      (!may_be_zero && v.get<double>() <= 0) || v.get<double>() > 100)
    return ctx.error("expected a number " + std::string(may_be_zero ? "from 0" : "above 0") + " to 100, got " +
                     v.dump());
  out = v.get<float>();
}

// Gathers problems in `ctx` instead of stopping at the first, so the returned record may be half
// filled; parse_bus_catalogue drops all the records once `ctx` holds an error.
BusRecord read_record(const Json& j, LoadContext& ctx) {
  BusRecord r;
  if (!j.is_object()) {
    ctx.error("expected an object (model, name, seats, body, tuning)");
    return r;
  }
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "model" && it.key() != "name" && it.key() != "seats" && it.key() != "body" &&
        it.key() != "tuning") {
      ctx.field = it.key();
      ctx.error("unknown field (known: model, name, seats, body, tuning)");
    }
  ctx.field = "model";
  if (!j.contains("model") || !j["model"].is_string() || j["model"].get<std::string>().empty())
    ctx.error("expected the model's mesh name, e.g. \"bus_city\"");
  else
    r.model = j["model"].get<std::string>();
  // From here on messages are placed by model name; a record without a usable model keeps its
  // "buses[i]".
  ctx.object_path = r.model.empty() ? ctx.object_path : r.model;
  ctx.field = "name";
  if (j.contains("name") && j["name"].is_string())
    r.name = j["name"].get<std::string>();
  else
    ctx.error("expected the name the garage shows");
  ctx.field = "seats";
  // Compared as long long before narrowing to int, so 4294967328 is refused instead of wrapping to
  // 32. A 32.0 is refused as well, since JSON parsing makes it a floating-point number.
  if (j.contains("seats") && j["seats"].is_number_integer() && j["seats"].get<long long>() > 0 &&
      j["seats"].get<long long>() <= 200)
    r.seats = j["seats"].get<int>();
  else
    ctx.error("expected a whole number of seats from 1 to 200");
  if (j.contains("body")) {
    const Json& b = j["body"];
    if (!b.is_object()) {
      ctx.field = "body";
      ctx.error("expected an object of measures");
    } else {
      body_number(b, "length", r.body.length, ctx);
      body_number(b, "height", r.body.height, ctx);
      body_number(b, "half_width", r.body.half_width, ctx);
      body_number(b, "door_z", r.body.door_z, ctx, true);
      body_number(b, "bonnet", r.body.bonnet, ctx, true);
      body_number(b, "nose", r.body.nose, ctx, true);
      body_number(b, "screen", r.body.screen, ctx);
    }
  }
  if (j.contains("tuning")) {
    ctx.field = "tuning";
    // apply_tuning would look "model" up through bus_catalogue(), whose static may be under
    // construction by this very parse. Entering it again would be undefined behaviour, so the key
    // is refused before the call.
    if (j["tuning"].is_object() && j["tuning"].contains("model"))
      ctx.error("a record's tuning is its own: \"model\" belongs in a scene's tuning");
    else
      apply_tuning(r.definition, j["tuning"], ctx);
  }
  ctx.field = "tuning";
  const BusDefinition& d = r.definition;
  // Checked even without a "tuning", since the body alone can break the fit: a length of 7 ends at
  // 3.5 m, while the default front wheel reaches 3.3 + 0.5 = 3.8 m.
  if (d.front_axle_z + d.wheel_radius > r.body.length / 2 || d.rear_axle_z - d.wheel_radius < -r.body.length / 2)
    ctx.error("the wheels must stand within the body's length");
  if (d.wheel_half_track >= r.body.half_width + 0.2f) ctx.error("the wheels must stand under the body");
  ctx.field.clear();
  return r;
}

}  // namespace

// Wheel 3 of a default definition: odd, so x is +1.05; not below 2, so z is the rear axle's -2.7.
Vec3 BusRecord::wheel(int i) const {
  const float x = (i % 2 == 0 ? -1.0f : 1.0f) * definition.wheel_half_track;
  return {x, definition.wheel_radius, i < 2 ? definition.front_axle_z : definition.rear_axle_z};
}

// Wheelbase over tan(lock) is the radius at the middle of the rear axle; the half track and 0.2 m
// are added for the outer side. Defaults: 6 / tan 34° is about 8.9, plus 1.25 gives 10.15, doubled
// about 20.3 m. The floor of 1 degree keeps the tangent off zero.
float BusRecord::turning_circle() const {
  const float lock = std::max(definition.max_steer_degrees, 1.0f) * kDegToRad;
  return 2.0f * (definition.wheelbase() / std::tan(lock) + definition.wheel_half_track + 0.2f);
}

// The pointer leads into `buses`, so it holds only while that vector is left unchanged.
const BusRecord* BusCatalogue::find(std::string_view model) const {
  for (const BusRecord& r : buses)
    if (r.model == model) return &r;
  return nullptr;
}

BusCatalogue parse_bus_catalogue(std::string_view text, const std::string& file) {
  BusCatalogue out;
  LoadContext ctx(file);
  Json root;
  try {
    root = Json::parse(text.begin(), text.end());
  } catch (const std::exception& e) {
    out.errors.push_back(file + ": not JSON: " + e.what());
    return out;
  }
  // contains is asked before operator[], which would insert a null under a missing key of this
  // non-const object.
  if (!root.is_object() || !root.contains("buses") || !root["buses"].is_array() || root["buses"].empty() ||
      root["buses"].size() > kMaxBuses) {
    out.errors.push_back(file + ": expected {\"buses\": [one record per bus model]}");
    return out;
  }
  std::vector<BusRecord> buses;
  for (size_t i = 0; i < root["buses"].size(); ++i) {
    ctx.object_path = "buses[" + std::to_string(i) + "]";
    BusRecord r = read_record(root["buses"][i], ctx);
    // read_record may have put the model's name here; for a duplicate only the index tells the two
    // records apart.
    ctx.object_path = "buses[" + std::to_string(i) + "]";
    for (const BusRecord& seen : buses)
      if (!r.model.empty() && seen.model == r.model) {
        ctx.field = "model";
        ctx.error("\"" + r.model + "\" is also an earlier record");
      }
    buses.push_back(std::move(r));
  }
  out.errors = ctx.errors();
  if (out.errors.empty()) out.buses = std::move(buses);
  return out;
}

const BusCatalogue& bus_catalogue() {
  // Built on the first call; later calls return the same object, so bus_record can hand out
  // references into it.
  static const BusCatalogue catalogue = [] {
    const std::filesystem::path path = asset_dir() / "buses.json";
    std::string text;
    BusCatalogue c;
    if (read_regular_file(path, text, kMaxCatalogueBytes, false) != 0)
      c.errors.push_back(path.string() + ": " + describe_read_error(errno, kMaxCatalogueBytes));
    else
      c = parse_bus_catalogue(text, path.string());
    for (const std::string& e : c.errors) log_error(e);
    return c;
  }();
  return catalogue;
}

const BusRecord& bus_record(int index) {
  static const BusRecord fallback = [] {
    BusRecord r;
    r.model = "bus_city";
    r.name = "City Bus";
    r.seats = 32;
    return r;
  }();
  const BusCatalogue& c = bus_catalogue();
  if (index < 0 || static_cast<size_t>(index) >= c.buses.size()) return fallback;
  return c.buses[static_cast<size_t>(index)];
}

}  // namespace busline
