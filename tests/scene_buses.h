#pragma once
// The buses of the driving scene as the generator wrote them, for the tests that hold them to
// their records and models.
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/game_setup.h"

namespace busline::testing {

struct SceneBus {
  nlohmann::json object;                         ///< the bus itself, with its components
  std::map<std::string, nlohmann::json> parts;  ///< its children by name ("Body", "Wheel1", "Door", ...)
};

/// Each bus of assets/scenes/gameplay.json, in bus order; empty when the file or its "Buses"
/// group is missing.
inline std::vector<SceneBus> driving_scene_buses() {
  std::ifstream in(scene_directory() / "gameplay.json");
  if (!in) return {};
  const nlohmann::json scene = nlohmann::json::parse(in);
  std::vector<SceneBus> buses;
  for (const auto& o : scene["objects"]) {
    if (o["name"] != "Buses") continue;
    for (const auto& bus : o["children"]) {
      SceneBus& b = buses.emplace_back();
      b.object = bus;
      for (const auto& part : bus["children"]) b.parts[part["name"].get<std::string>()] = part;
    }
  }
  return buses;
}

}  // namespace busline::testing
