/*
 * Runs the garage: browsing the buses, buying them with points and leaving for another scene with
 * a bus the player owns. Everything turns on bus_on_show, which select_bus() moves and update()
 * reads each frame to set the price, the camera and the buy, select and lock displays. Ownership
 * and points live in the saved preferences, which start() seeds before anything else relies on
 * them. While browsing, the saved bus number may name a locked bus, so both exits correct it
 * before loading a scene. The showcase methods next() and previous() work apart from bus_on_show.
 */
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

// Gives null for an empty handle as well as for an object without an Animator, so set_param()
// quietly does nothing in both cases.
Animator* animator_of(const ObjRef& o) { return o ? o->get_component<Animator>() : nullptr; }
void set_param(const ObjRef& o, bool on) {
  if (Animator* a = animator_of(o)) a->set_bool(kBusParam, on);
}
}  // namespace

// Checks the range itself, so callers may pass a neighbour's index without testing it first.
void GarageController::set_bus_param(int n, bool on) {
  if (n >= 0 && n <= last_bus()) set_param(buses[static_cast<size_t>(n)], on);
}

// An index off the list or an empty slot counts as not owned. The key is built from the bus
// object's name, so renaming that object cuts it off from a saved purchase.
bool GarageController::owned(int n) const {
  if (n < 0 || n > last_bus() || !buses[static_cast<size_t>(n)]) return false;
  return prefs().get_int(keys::bus_unlock(buses[static_cast<size_t>(n)]->name())) != 0;
}

void GarageController::start() {
  set_bus_param(0, true);
  if (previous_button) previous_button->interactable = false;
  for (const ObjRef& bus : buses) {
    if (!bus) continue;
    std::string key = keys::bus_unlock(bus->name());
    // Only missing keys are written, so earlier purchases survive each visit.
    if (!prefs().has_key(key)) {
      prefs().set_int(key, 0);
      prefs().flush();
    }
  }
  if (!prefs().has_key(keys::BusNo)) prefs().set_int(keys::BusNo, 0);
  // The first bus is granted on every start, which makes index 0 a valid fallback for the saved
  // bus number.
  if (!buses.empty() && buses[0]) {
    prefs().set_int(keys::bus_unlock(buses[0]->name()), 1);
    prefs().flush();
  }
  // A visit that ended on a locked bus (or a quit while one was shown) may have
  // left "Bus_No" naming it; the driving scene must only get a bus the player owns.
  last_owned_shown_ = 0;
  if (!owned(prefs().get_int(keys::BusNo))) prefs().set_int(keys::BusNo, 0);
}

void GarageController::update() {
  const int n = bus_on_show;
  const bool on_list = n >= 0 && n <= last_bus() && buses[static_cast<size_t>(n)];
  if (price_text && on_list) {
    if (auto* vp = buses[static_cast<size_t>(n)]->get_component<VehicleProperty>())
      price_text->text = std::to_string(vp->price);
  }
  if (points_text) points_text->text = std::to_string(prefs().get_int(keys::Points));

  // Glide by a fixed share per frame (not scaled by frame time), as authored.
  const size_t point = camera_gliding ? static_cast<size_t>(n) : 0;
  // A negative index becomes a huge size_t and fails the size test, so the camera then stays where
  // it is. Until the first browse the target is point 0, whatever bus is on show.
  if (garage_camera && point < camera_points.size() && camera_points[point]) {
    const float f = camera_gliding ? kGlideFast : kGlideSlow;
    Vec3 pos = garage_camera->position();
    // Each frame covers a share of what is left: at 0.06 and 10 units away the camera moves 0.6,
    // then 0.564. The rotation below is not eased but taken over at once.
    garage_camera->set_position(pos + (camera_points[point]->position() - pos) * f);
    garage_camera->set_rotation(camera_points[point]->rotation());
  }

  // One answer drives all four displays, so buy, price and lock show together and select shows in
  // their place.
  const bool is_owned = owned(n);
  buy_button.set_active(!is_owned);
  select_button.set_active(is_owned);
  if (price_text) price_text->game_object().set_active(!is_owned);
  lock_image.set_active(!is_owned);
}

void GarageController::select_bus(std::string btn) {
  // Browsing has its own limit, separate from last_bus(). If it is negative, or the text is
  // neither "RIGHT" nor "LEFT", the bus on show does not change.
  const int last = last_browsable();
  if (last >= 0 && btn == "RIGHT") {
    camera_gliding = true;
    ++bus_on_show;
    if (previous_button) previous_button->interactable = true;
    // NXT stops at the last bus; a direct call past it wraps to the first bus
    // rather than reaching past the list.
    if (bus_on_show > last) {
      bus_on_show = 0;
      // Off comes before on: with a single bus both calls hit index 0, and the reverse order would
      // leave it switched off.
      set_bus_param(last, false);
      set_bus_param(0, true);
      if (previous_button) previous_button->interactable = false;
      if (next_button) next_button->interactable = last > 0;
    } else {
      // With a last index of 2, RIGHT from bus 1 switches bus 2 on and bus 1 off, and the test
      // below then disables the next button.
      set_bus_param(bus_on_show, true);
      set_bus_param(bus_on_show - 1, false);
    }
    if (bus_on_show == last) {
      if (next_button) next_button->interactable = false;
      if (previous_button) previous_button->interactable = true;
    }
  } else if (last >= 0 && btn == "LEFT") {
    camera_gliding = true;
    --bus_on_show;
    if (next_button) next_button->interactable = true;
    if (bus_on_show < 0) {
      // PREV stops at the first bus; a direct call wraps to the last one.
      bus_on_show = last;
      set_bus_param(last, true);
      // With a single bus, index 0 is also the last one and was just switched on, so it must not
      // be switched off here.
      if (last > 0) set_bus_param(0, false);
      if (next_button) next_button->interactable = false;
      if (previous_button) previous_button->interactable = last > 0;
    } else {
      set_bus_param(bus_on_show, true);
      set_bus_param(bus_on_show + 1, false);
    }
    if (bus_on_show == 0) {
      if (previous_button) previous_button->interactable = false;
      if (next_button) next_button->interactable = last > 0;
    }
  }
  // Remembers the latest owned bus as the fallback for leaving; the line below saves the shown
  // number even when that bus is locked.
  if (owned(bus_on_show)) last_owned_shown_ = bus_on_show;
  prefs().set_int(keys::BusNo, bus_on_show);
}

void GarageController::buy() {
  const int n = bus_on_show;
  if (n < 0 || n > last_bus() || !buses[static_cast<size_t>(n)]) return;
  // Buying an owned bus again would only take the points.
  if (owned(n)) return;
  const ObjRef& bus = buses[static_cast<size_t>(n)];
  auto* vp = bus->get_component<VehicleProperty>();
  const int32_t price = vp ? vp->price : 0;
  const int32_t points = prefs().get_int(keys::Points);
  // Having exactly the price is enough: 500 points for a price of 500 leaves 0.
  if (points < price) {
    not_enough_points_panel.set_active(true);
    return;
  }
  // The bus and its price reach the disk in one flush: an end between two flushes would leave
  // the bus owned and the price unpaid.
  prefs().set_int(keys::bus_unlock(bus->name()), 1);
  prefs().set_int(keys::Points, points - price);
  prefs().flush();
  last_owned_shown_ = n;
}

void GarageController::close_not_enough_points() { not_enough_points_panel.set_active(false); }

// Keeps the saved number if that bus is owned. Otherwise, after browsing from owned bus 0 to
// locked bus 2, the saved 2 goes back to 0.
void GarageController::keep_bus_no_owned() {
  if (!owned(prefs().get_int(keys::BusNo))) prefs().set_int(keys::BusNo, last_owned_shown_);
}

void GarageController::select() {
  // Must run before the scene is loaded, since the next scene relies on the saved number naming an
  // owned bus.
  keep_bus_no_owned();
  load_scene(scenes::ModeSelection);
}

void GarageController::back() {
  keep_bus_no_owned();
  load_scene(scenes::MainMenu);
}

void GarageController::show_advert_panel() { advert_panel.set_active(true); }

void GarageController::close_panels() {
  advert_panel.set_active(false);
  no_network_panel.set_active(false);
}

// The first match wins, so an active pair_showcase decides the step even if second_showcase is
// active too. The showcases' own active state is only read here; the code sets their animator flag
// and the buttons.
void GarageController::next() {
  if (pair_showcase.active_in_hierarchy()) {
    set_param(second_showcase, true);
    pair_previous_button.set_active(true);
  } else if (second_showcase.active_in_hierarchy()) {
    set_param(second_showcase, false);
    set_param(third_showcase, true);
    pair_next_button.set_active(false);
    pair_previous_button.set_active(true);
  }
}

void GarageController::previous() {
  if (third_showcase.active_in_hierarchy()) {
    pair_next_button.set_active(true);
    pair_previous_button.set_active(true);
  } else if (second_showcase.active_in_hierarchy()) {
    set_param(second_showcase, true);
    set_param(third_showcase, false);
    pair_previous_button.set_active(false);
  }
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT_AS(GarageController, "Car") {
  t.field("car1", &GarageController::pair_showcase);
  t.field("nxtbtn", &GarageController::pair_next_button);
  t.field("prebtn", &GarageController::pair_previous_button);
  t.field("car2", &GarageController::second_showcase);
  t.field("car3", &GarageController::third_showcase);
  t.field("badnetpanel", &GarageController::no_network_panel);
  t.field("adpanel", &GarageController::advert_panel);
  t.field("BUSES", &GarageController::buses);
  t.field("Main_cam", &GarageController::garage_camera);
  t.field("NXT", &GarageController::next_button);
  t.field("PREV", &GarageController::previous_button);
  t.field("Bus_points", &GarageController::camera_points);
  t.field("NextPrevCounter", &GarageController::bus_on_show);
  // A flag in spite of its data name: it picks the glide share and whether the camera follows the
  // bus on show.
  t.field("cam_Speed", &GarageController::camera_gliding);
  t.field("Select_button", &GarageController::select_button);
  t.field("buy_button", &GarageController::buy_button);
  t.field("lock_image", &GarageController::lock_image);
  t.field("NotEnoughCash_Panel", &GarageController::not_enough_points_panel);
  t.field("cars_text", &GarageController::price_text);
  t.field("total_point_text", &GarageController::points_text);
  // Takes the direction as text, "RIGHT" or "LEFT", in exactly that spelling.
  t.handler("Bus_Selection", &GarageController::select_bus);
  t.handler("BuyFun", &GarageController::buy);
  t.handler("ok_not_enough_cash", &GarageController::close_not_enough_points);
  t.handler("select", &GarageController::select);
  t.handler("back", &GarageController::back);
  t.handler("showadpanel", &GarageController::show_advert_panel);
  t.handler("cross", &GarageController::close_panels);
  t.handler("next", &GarageController::next);
  t.handler("previous", &GarageController::previous);
}
