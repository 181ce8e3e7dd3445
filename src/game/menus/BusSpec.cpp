/*
 * Looks up the bus the garage has on show at every update and writes its translated name and
 * figures into the card's text. Nothing is cached, so browsing needs no notification.
 */
#include "game/menus/BusSpec.h"

#include <cstdio>

#include "engine/game_object.h"
#include "engine/i18n.h"
#include "game/menus/garage_controller.h"

namespace busline {

std::string BusCard::figures(const BusSpec& s) {
  char length[32], speed[32];
  std::snprintf(length, sizeof length, "%.1f", s.length_m);
  std::snprintf(speed, sizeof speed, "%.0f", s.top_speed_kmh);
  return trf("Seats {seats}  \u00b7  {length} m  \u00b7  {speed} km/h",
             {{"seats", std::to_string(static_cast<int>(s.seats))}, {"length", length}, {"speed", speed}});
}

void BusCard::update() {
  GarageController* car = garage.get();
  Text* out = text.get();
  if (!car || !out) return;
  const int n = car->NextPrevCounter;
  const BusSpec* spec = nullptr;
  // The sign is tested before the cast, because a negative index would turn into a huge size_t. An
  // index off the list or an empty slot leaves spec null, which blanks the text.
  if (n >= 0 && static_cast<size_t>(n) < car->BUSES.size())
    if (GameObject* bus = car->BUSES[static_cast<size_t>(n)].get()) spec = bus->get_component<BusSpec>();
  out->text = spec ? tr(spec->name) + "\n" + figures(*spec) : std::string();
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT(BusSpec) {
  t.field("name", &BusSpec::name);
  t.field("seats", &BusSpec::seats);
  t.field("length_m", &BusSpec::length_m);
  t.field("top_speed_kmh", &BusSpec::top_speed_kmh);
}

BUSLINE_COMPONENT(BusCard) {
  t.field("garage", &BusCard::garage);
  t.field("text", &BusCard::text);
}
