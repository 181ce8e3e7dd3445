#pragma once
// What the garage tells about a bus: its name and a few figures. BusSpec sits on each bus object;
// BusCard writes the one on show into its Text.
#include <string>

#include "engine/component.h"
#include "engine/type_builder.h"
#include "engine/ui.h"

namespace busline {

class GarageController;

class BusSpec : public Component {
 public:
  std::string name;
  int32_t seats = 0;
  float length_m = 0;
  float top_speed_kmh = 0;
};

class BusCard : public Component {
 public:
  /// The garage controller, whose bus on show is described.
  CompRef<GarageController> garage;
  /// Where the description goes (the bus's name on the first line, its figures on the second).
  CompRef<Text> text;
  void update() override;
  /// "Seats 32  ·  11.0 m  ·  60 km/h" for `spec`.
  static std::string figures(const BusSpec& spec);
};

}  // namespace busline
