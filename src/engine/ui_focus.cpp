#include "engine/ui_focus.h"

#include <array>
#include <cmath>
#include <limits>
#include <string_view>

#include "engine/game_object.h"
#include "engine/scene.h"
#include "engine/ui.h"

namespace busline {

namespace {

/// Handlers that lead back or away, most specific first.
constexpr std::array<std::string_view, 11> kBackHandlers = {
    "back", "no", "cross", "close", "ok_not_enough_cash", "instruc_off", "ok", "resume", "pause", "exit", "home"};

/// The on-screen pedals are held, not pressed: a focus on them would do nothing useful.
constexpr std::string_view kPedalComponent = "OnScreenPedal";

template <class F>
void each_button_below(GameObject* o, F& fn) {
  if (Button* b = o->get_component<Button>()) fn(*b);
  for (GameObject* ch : o->children()) each_button_below(ch, fn);
}

template <class F>
void each_button(const Scene& scene, F&& fn) {
  for (GameObject* root : scene.roots()) each_button_below(root, fn);
}

}  // namespace

std::vector<Button*> focusable_buttons(const Scene& scene, float width, float height) {
  std::vector<Button*> out;
  for (GameObject* o : ui_draw_order(scene)) {
    Button* b = o->get_component<Button>();
    if (!b || !b->is_active_and_enabled() || !b->interactable || b->component == kPedalComponent) continue;
    Rect r = ui_rect(*o, width, height);
    if (ui_hit_test(scene, r.x + r.w / 2, r.y + r.h / 2, width, height).button != b) continue;
    out.push_back(b);
  }
  return out;
}

Button* focused_button(const Scene& scene) {
  Button* found = nullptr;
  each_button(scene, [&](Button& b) {
    if (b.focused && !found) found = &b;
  });
  return found;
}

void clear_focus(Scene& scene) {
  each_button(scene, [](Button& b) { b.focused = false; });
}

void keep_focus_shown(Scene& scene, float width, float height) {
  Button* current = focused_button(scene);
  if (current && current->game_object().active_in_hierarchy()) return;
  std::vector<Button*> reachable = focusable_buttons(scene, width, height);
  clear_focus(scene);
  if (!reachable.empty()) reachable.front()->focused = true;
}

Button* back_button(const std::vector<Button*>& candidates) {
  for (Button* b : candidates)
    if (b->cancel) return b;
  for (std::string_view h : kBackHandlers)
    for (Button* b : candidates)
      if (b->handler == h) return b;
  return nullptr;
}

bool navigate(Scene& scene, NavAction action, float width, float height) {
  std::vector<Button*> reachable = focusable_buttons(scene, width, height);
  Button* current = focused_button(scene);
  // A focus left on a button that went away or got covered moves to the screen's first button.
  bool current_reachable = false;
  for (Button* b : reachable) current_reachable |= b == current;
  auto focus = [&](Button* b) {
    clear_focus(scene);
    if (b) b->focused = true;
    return b != nullptr;
  };

  if (action == NavAction::back) {
    Button* b = back_button(reachable);
    return b && b->press();
  }
  // A focused button that went grey (PREV at the first bus) still marks where the player is.
  const bool current_shown = current && current->game_object().active_in_hierarchy();
  if (!current_shown || (action == NavAction::press && !current_reachable)) {
    // The first key only shows where the focus is; pressing blind could start a level.
    if (!current_shown) return focus(reachable.empty() ? nullptr : reachable.front());
    return false;
  }
  if (action == NavAction::press) return current->press();

  // Spatial move: the nearest button whose centre lies within 45 degrees of the pressed
  // direction, distance across counting double so a row or column is followed; when none does,
  // the nearest anywhere on that side, so no button is out of reach.
  const Rect from = ui_rect(current->game_object(), width, height);
  const float fx = from.x + from.w / 2, fy = from.y + from.h / 2;
  const float dx = action == NavAction::left ? -1.0f : action == NavAction::right ? 1.0f : 0.0f;
  const float dy = action == NavAction::up ? -1.0f : action == NavAction::down ? 1.0f : 0.0f;
  Button* best = nullptr;
  bool best_in_cone = false;
  float best_cost = std::numeric_limits<float>::max();
  for (Button* b : reachable) {
    if (b == current) continue;
    Rect r = ui_rect(b->game_object(), width, height);
    float ox = r.x + r.w / 2 - fx, oy = r.y + r.h / 2 - fy;
    float along = ox * dx + oy * dy;
    if (along <= 1.0f) continue;
    float across = std::fabs(ox * dy - oy * dx);
    bool in_cone = across <= along;
    float cost = along + 2 * across;
    if ((in_cone && !best_in_cone) || (in_cone == best_in_cone && cost < best_cost)) {
      best_cost = cost;
      best_in_cone = in_cone;
      best = b;
    }
  }
  return best && focus(best);
}

}  // namespace busline
