#pragma once
// The bus models, one record each, in bus order: assets/buses.json. The vehicle takes its
// definition from a record (a Vehicle's tuning "model" key), the renderer builds each model's
// body and wheel wells from it, the garage shows its figures and places its wheels from it, and
// the driving-scene generator writes wheels, tyre triggers and collider from the same file.
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/bus_definition.h"

namespace busline {

class LoadContext;

/// Outer measures of a bus body, metres; z forward from the bus's centre.
struct BusBody {
  float length = 11;      ///< along z, centred on the origin
  float height = 3;       ///< roof above the ground
  float half_width = 1.25f;
  float door_z = 4;       ///< hinge of the front door; its leaf reaches 0.9 m forward
  float bonnet = 0;       ///< length of an engine bonnet ahead of the cab
  float nose = 0.45f;     ///< how far the windscreen's top sets back from its foot
  float screen = 1.2f;    ///< height of the windscreen's foot
};

struct BusRecord {
  std::string model;      ///< the mesh renderer's name for the model ("bus_city")
  std::string name;       ///< as the garage's card names it
  int seats = 0;
  BusBody body;
  BusDefinition definition;  ///< the defaults with the record's "tuning" applied

  /// Ground position (x, wheel radius, z) of wheel `i`: front left, front right, rear left, rear right.
  Vec3 wheel(int i) const;
  /// Kerb-to-kerb turning circle at full lock, m.
  float turning_circle() const;
};

struct BusCatalogue {
  std::vector<BusRecord> buses;
  std::vector<std::string> errors;  ///< every problem of the file (then `buses` is empty)
  /// The record of `model`, or nullptr.
  const BusRecord* find(std::string_view model) const;
};

/// Reads a catalogue from the text of buses.json (`file` names it in messages).
BusCatalogue parse_bus_catalogue(std::string_view text, const std::string& file = "buses.json");
/// The game's catalogue, read from the asset folder on first use; its problems are logged once.
const BusCatalogue& bus_catalogue();
/// The catalogue's record of bus `index` (bus order), or a city bus of defaults when there is none.
const BusRecord& bus_record(int index);

/// Applies a scene's or record's tuning object to `out` (every key checked against its range);
/// problems go to `ctx`. The key "model" first takes the whole definition of that catalogue record.
void apply_tuning(BusDefinition& out, const nlohmann::ordered_json& tuning, LoadContext& ctx);

}  // namespace busline
