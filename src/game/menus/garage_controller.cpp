#include "game/menus/garage_controller.h"

#include "engine/animator.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/prefs_store.h"
#include "engine/type_builder.h"
#include "game/menus/vehicle_property.h"
#include "game/progress/saved_keys.h"
#include "game/progress/scene_names.h"

namespace busline {

namespace {
constexpr const char* kBusParam = "bus";
/// Share of the remaining distance the camera glides per frame, before and after the first browse.
constexpr float kGlideSlow = 0.02f;
constexpr float kGlideFast = 0.06f;

Animator* animator_of(const ObjRef& o) { return o ? o->get_component<Animator>() : nullptr; }
void set_param(const ObjRef& o, bool on) {
  if (Animator* a = animator_of(o)) a->set_bool(kBusParam, on);
}
}  // namespace

void GarageController::set_bus_param(int n, bool on) {
  if (n >= 0 && n <= last_bus()) set_param(BUSES[static_cast<size_t>(n)], on);
}

bool GarageController::owned(int n) const {
  if (n < 0 || n > last_bus() || !BUSES[static_cast<size_t>(n)]) return false;
  return prefs().get_int(keys::bus_unlock(BUSES[static_cast<size_t>(n)]->name())) != 0;
}

void GarageController::start() {
  set_bus_param(0, true);
  if (PREV) PREV->interactable = false;
  for (const ObjRef& bus : BUSES) {
    if (!bus) continue;
    std::string key = keys::bus_unlock(bus->name());
    if (!prefs().has_key(key)) {
      prefs().set_int(key, 0);
      prefs().flush();
    }
  }
  if (!prefs().has_key(keys::BusNo)) prefs().set_int(keys::BusNo, 0);
  if (!BUSES.empty() && BUSES[0]) {
    prefs().set_int(keys::bus_unlock(BUSES[0]->name()), 1);
    prefs().flush();
  }
  // A visit that ended on a locked bus (or a quit while one was shown) may have
  // left "Bus_No" naming it; the driving scene must only get a bus the player owns.
  last_owned_shown_ = 0;
  if (!owned(prefs().get_int(keys::BusNo))) prefs().set_int(keys::BusNo, 0);
}

void GarageController::update() {
  const int n = NextPrevCounter;
  const bool on_list = n >= 0 && n <= last_bus() && BUSES[static_cast<size_t>(n)];
  if (cars_text && on_list) {
    if (auto* vp = BUSES[static_cast<size_t>(n)]->get_component<VehicleProperty>())
      cars_text->text = std::to_string(vp->Price);
  }
  if (total_point_text) total_point_text->text = std::to_string(prefs().get_int(keys::Points));

  // Glide by a fixed share per frame (not scaled by frame time), as authored.
  const size_t point = cam_Speed ? static_cast<size_t>(n) : 0;
  if (Main_cam && point < Bus_points.size() && Bus_points[point]) {
    const float f = cam_Speed ? kGlideFast : kGlideSlow;
    Vec3 pos = Main_cam->position();
    Main_cam->set_position(pos + (Bus_points[point]->position() - pos) * f);
    Main_cam->set_rotation(Bus_points[point]->rotation());
  }

  const bool is_owned = owned(n);
  buy_button.set_active(!is_owned);
  Select_button.set_active(is_owned);
  if (cars_text) cars_text->game_object().set_active(!is_owned);
  lock_image.set_active(!is_owned);
}

void GarageController::Bus_Selection(std::string btn) {
  const int last = last_browsable();
  if (last >= 0 && btn == "RIGHT") {
    cam_Speed = true;
    ++NextPrevCounter;
    if (PREV) PREV->interactable = true;
    // NXT stops at the last bus; a direct call past it wraps to the first bus
    // rather than reaching past the list.
    if (NextPrevCounter > last) {
      NextPrevCounter = 0;
      set_bus_param(last, false);
      set_bus_param(0, true);
      if (PREV) PREV->interactable = false;
      if (NXT) NXT->interactable = last > 0;
    } else {
      set_bus_param(NextPrevCounter, true);
      set_bus_param(NextPrevCounter - 1, false);
    }
    if (NextPrevCounter == last) {
      if (NXT) NXT->interactable = false;
      if (PREV) PREV->interactable = true;
    }
  } else if (last >= 0 && btn == "LEFT") {
    cam_Speed = true;
    --NextPrevCounter;
    if (NXT) NXT->interactable = true;
    if (NextPrevCounter < 0) {
      // PREV stops at the first bus; a direct call wraps to the last one.
      NextPrevCounter = last;
      set_bus_param(last, true);
      if (last > 0) set_bus_param(0, false);
      if (NXT) NXT->interactable = false;
      if (PREV) PREV->interactable = last > 0;
    } else {
      set_bus_param(NextPrevCounter, true);
      set_bus_param(NextPrevCounter + 1, false);
    }
    if (NextPrevCounter == 0) {
      if (PREV) PREV->interactable = false;
      if (NXT) NXT->interactable = last > 0;
    }
  }
  if (owned(NextPrevCounter)) last_owned_shown_ = NextPrevCounter;
  prefs().set_int(keys::BusNo, NextPrevCounter);
}

void GarageController::BuyFun() {
  const int n = NextPrevCounter;
  if (n < 0 || n > last_bus() || !BUSES[static_cast<size_t>(n)]) return;
  // Buying an owned bus again would only take the points.
  if (owned(n)) return;
  const ObjRef& bus = BUSES[static_cast<size_t>(n)];
  auto* vp = bus->get_component<VehicleProperty>();
  const int32_t price = vp ? vp->Price : 0;
  const int32_t points = prefs().get_int(keys::Points);
  if (points < price) {
    NotEnoughCash_Panel.set_active(true);
    return;
  }
  // The bus and its price reach the disk in one flush: an end between two flushes would leave
  // the bus owned and the price unpaid.
  prefs().set_int(keys::bus_unlock(bus->name()), 1);
  prefs().set_int(keys::Points, points - price);
  prefs().flush();
  last_owned_shown_ = n;
}

void GarageController::ok_not_enough_cash() { NotEnoughCash_Panel.set_active(false); }

void GarageController::keep_bus_no_owned() {
  if (!owned(prefs().get_int(keys::BusNo))) prefs().set_int(keys::BusNo, last_owned_shown_);
}

void GarageController::select() {
  keep_bus_no_owned();
  load_scene(scenes::ModeSelection);
}

void GarageController::back() {
  keep_bus_no_owned();
  load_scene(scenes::MainMenu);
}

void GarageController::showadpanel() { adpanel.set_active(true); }

void GarageController::cross() {
  adpanel.set_active(false);
  badnetpanel.set_active(false);
}

void GarageController::next() {
  if (car1.active_in_hierarchy()) {
    set_param(car2, true);
    prebtn.set_active(true);
  } else if (car2.active_in_hierarchy()) {
    set_param(car2, false);
    set_param(car3, true);
    nxtbtn.set_active(false);
    prebtn.set_active(true);
  }
}

void GarageController::previous() {
  if (car3.active_in_hierarchy()) {
    nxtbtn.set_active(true);
    prebtn.set_active(true);
  } else if (car2.active_in_hierarchy()) {
    set_param(car2, true);
    set_param(car3, false);
    prebtn.set_active(false);
  }
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT_AS(GarageController, "Car") {
  t.field("car1", &GarageController::car1);
  t.field("nxtbtn", &GarageController::nxtbtn);
  t.field("prebtn", &GarageController::prebtn);
  t.field("car2", &GarageController::car2);
  t.field("car3", &GarageController::car3);
  t.field("badnetpanel", &GarageController::badnetpanel);
  t.field("adpanel", &GarageController::adpanel);
  t.field("BUSES", &GarageController::BUSES);
  t.field("Main_cam", &GarageController::Main_cam);
  t.field("NXT", &GarageController::NXT);
  t.field("PREV", &GarageController::PREV);
  t.field("Bus_points", &GarageController::Bus_points);
  t.field("NextPrevCounter", &GarageController::NextPrevCounter);
  t.field("cam_Speed", &GarageController::cam_Speed);
  t.field("Select_button", &GarageController::Select_button);
  t.field("buy_button", &GarageController::buy_button);
  t.field("lock_image", &GarageController::lock_image);
  t.field("NotEnoughCash_Panel", &GarageController::NotEnoughCash_Panel);
  t.field("cars_text", &GarageController::cars_text);
  t.field("total_point_text", &GarageController::total_point_text);
  t.handler("Bus_Selection", &GarageController::Bus_Selection);
  t.handler("BuyFun", &GarageController::BuyFun);
  t.handler("ok_not_enough_cash", &GarageController::ok_not_enough_cash);
  t.handler("select", &GarageController::select);
  t.handler("back", &GarageController::back);
  t.handler("showadpanel", &GarageController::showadpanel);
  t.handler("cross", &GarageController::cross);
  t.handler("next", &GarageController::next);
  t.handler("previous", &GarageController::previous);
}
