#pragma once
// What the garage tells about a bus: its name and a few figures. BusSpec sits on each bus object;
// with a `model` it takes them from that bus model's record (assets/buses.json) and stands the
// bus's wheels (its children Wheel1..Wheel4) where the record's axles put them, its lamps
// (Light0..Light3) on its front and back and its RouteSign over the windscreen. BusCard writes the
// one on show into its Text.
#include <string>

#include "engine/component.h"
#include "engine/type_builder.h"
#include "engine/ui.h"

namespace busline {

class GarageController;
struct BusRecord;

class BusSpec : public Component {
 public:
  /// The bus model whose record fills the figures below and places the wheels ("bus_city").
  std::string model;
  std::string name;
  int32_t seats = 0;
  float length_m = 0;
  float top_speed_kmh = 0;
  // From the record only: how the bus drives.
  float mass_t = 0;              ///< tonnes
  float drive_kn = 0;            ///< kN of drive at full throttle, both driven wheels
  float turning_circle_m = 0;    ///< kerb to kerb at full lock

  void awake() override;

 private:
  /// Wheels, lamps and route sign of the bus (this object's children) where the record puts them.
  void stand_parts(const BusRecord& r);
};

class BusCard : public Component {
 public:
  /// The garage controller, whose bus on show is described.
  CompRef<GarageController> garage;
  /// Where the description goes (the bus's name on the first line, its figures on the second).
  CompRef<Text> text;
  void update() override;
  /// "Seats 32  ·  11.0 m  ·  60 km/h" for `spec`, and with a record's figures a second line
  /// "12.0 t  ·  20 kN  ·  turns in 21 m".
  static std::string figures(const BusSpec& spec);
};

}  // namespace busline
