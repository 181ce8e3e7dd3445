/*
 * Fills a bus's figures from its catalogue record and shows them on the garage card. BusSpec does
 * its share once, in awake(), which also places the wheels, lamps and route sign; BusCard then
 * reads the bus on show at every update and rewrites its text. The two meet only in the BusSpec
 * fields, so a bus without a record still gets a card from its bound values.
 */
#include "game/menus/bus_spec.h"

#include <cstdio>

#include "engine/bus_catalogue.h"
#include "engine/game_object.h"
#include "engine/i18n.h"
#include "engine/log.h"
#include "engine/type_builder.h"
#include "game/menus/garage_controller.h"

namespace busline {

void BusSpec::awake() {
  if (model.empty()) return;
  const BusRecord* r = bus_catalogue().find(model);
  // An unknown model is logged and the bound values stay as they were; the parts are not moved
  // either.
  if (!r) {
    log_error("BusSpec on " + game_object().path() + ": no bus model \"" + model + "\" in buses.json");
    return;
  }
  name = r->name;
  seats = r->seats;
  length_m = r->body.length;
  top_speed_kmh = r->definition.top_speed_kmh;
  mass_t = r->definition.mass / 1000.0f;
  // The record's force is per wheel in newtons and two wheels drive: 10000 N each gives 20 kN.
  drive_kn = 2.0f * r->definition.max_engine_force / 1000.0f;
  turning_circle_m = r->turning_circle();
  stand_parts(*r);
}

void BusSpec::stand_parts(const BusRecord& r) {
  // The wheels stand where the vehicle's own do, so the garage shows the wheelbase it drives on;
  // lamps and the lit route sign sit on the model's own front and back.
  const BusBody& b = r.body;
  // Lamps stand 0.01 outside the body so that its surface does not cover them: a length of 11
  // gives 5.51 and -5.51.
  const float front = b.length / 2 + 0.01f, back = -b.length / 2 - 0.01f;
  const float sign_y = b.height - 0.26f;
  // Follows the slope of the front: none of the nose is taken off at screen height, all of it at
  // 0.12 below the roof. With length 11, bonnet 0, nose 0.5, height 3.12 and screen 1, the sign is
  // at height 2.86, so 0.93 of the nose goes and z is 5.5 - 0.465 + 0.03 = 5.065.
  const float sign_z = b.length / 2 - b.bonnet - b.nose * (sign_y - b.screen) / (b.height - 0.12f - b.screen) + 0.03f;
  for (GameObject* part : game_object().children()) {
    const std::string& n = part->name();
    // The exact length keeps out names such as "Wheel10"; "Wheel1" maps to record wheel 0.
    if (n.size() == 6 && n.compare(0, 5, "Wheel") == 0 && n[5] >= '1' && n[5] <= '4')
      part->set_local_position(r.wheel(n[5] - '1'));
    else if (n.size() == 6 && n.compare(0, 5, "Light") == 0 && n[5] >= '0' && n[5] <= '3')
      part->set_local_position({n[5] % 2 == 0 ? -0.9f : 0.9f, 0.9f, n[5] < '2' ? front : back});
    else if (n == "RouteSign")
      part->set_local_position({0, sign_y, sign_z});
  }
}

std::string BusCard::figures(const BusSpec& s) {
  char length[32], speed[32];
  std::snprintf(length, sizeof length, "%.1f", s.length_m);
  std::snprintf(speed, sizeof speed, "%.0f", s.top_speed_kmh);
  std::string out = trf("Seats {seats}  \u00b7  {length} m  \u00b7  {speed} km/h",
                        {{"seats", std::to_string(static_cast<int>(s.seats))}, {"length", length}, {"speed", speed}});
  // Mass is filled from a record alone, so zero means there is no second line to show.
  if (s.mass_t <= 0) return out;
  char mass[32], force[32], circle[32];
  std::snprintf(mass, sizeof mass, "%.1f", s.mass_t);
  std::snprintf(force, sizeof force, "%.0f", s.drive_kn);
  std::snprintf(circle, sizeof circle, "%.0f", s.turning_circle_m);
  return out + "\n" + trf("{mass} t  \u00b7  {force} kN  \u00b7  turns in {circle} m",
                           {{"mass", mass}, {"force", force}, {"circle", circle}});
}

void BusCard::update() {
  GarageController* car = garage.get();
  Text* out = text.get();
  if (!car || !out) return;
  const int n = car->bus_on_show;
  const BusSpec* spec = nullptr;
  if (n >= 0 && static_cast<size_t>(n) < car->buses.size())
    if (GameObject* bus = car->buses[static_cast<size_t>(n)].get()) spec = bus->get_component<BusSpec>();
  out->text = spec ? tr(spec->name) + "\n" + figures(*spec) : std::string();
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT(BusSpec) {
  // Mass, drive force and turning circle are not bound, as they come from the record.
  t.field("model", &BusSpec::model);
  t.field("name", &BusSpec::name);
  t.field("seats", &BusSpec::seats);
  t.field("length_m", &BusSpec::length_m);
  t.field("top_speed_kmh", &BusSpec::top_speed_kmh);
}

BUSLINE_COMPONENT(BusCard) {
  t.field("garage", &BusCard::garage);
  t.field("text", &BusCard::text);
}
