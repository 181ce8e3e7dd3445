/*
 * Lays out 2D elements in window pixels, lists them in draw order, finds what a point lands on and
 * carries out a button's press. The draw order is a depth-first walk below the root canvases; both
 * hit tests search it from the end, so what is drawn last is touched first. Rectangles are not
 * stored: ui_rect works through the parents again on each call, so a moved parent or a resized
 * window counts at once. The hit tests only report what they find; pressing is a separate call to
 * Button::press.
 */
#include "engine/ui.h"

#include <algorithm>

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/scene.h"

namespace busline {

// A press that finds no component to call ends before it is reported to the tap, shown or heard.
// Otherwise the tap hears of it before the handler runs.
bool Button::press() {
  if (!is_active_and_enabled() || !interactable) return false;
  GameObject* t = target.get();
  Component* c = t ? t->get_component(component) : nullptr;
  if (!c) {
    log_error("button " + game_object().path() + ": no " + component + " to call");
    return false;
  }
  // A press from outside the game's logic is part of a run's input; a replay gives it back.
  if (Engine::has_current())
    if (Engine& e = Engine::current(); e.tap() && e.press_phase() >= 0) e.tap()->button_pressed(*this, e.press_phase());
  // Set ahead of the handler, so the pressed look and the click come even when the handler returns
  // false.
  pressed_until = real_time() + 0.15;
  // Every press is heard; one voice for all of them, so a quick double tap restarts the click.
  constexpr int kClickVoice = -2;
  if (AudioBackend* a = audio()) a->play(kClickVoice, "click", false, 1);
  return call_handler(*c, handler, argument);
}

void PhoneLayout::awake() {
  if (!input().touch_first) return;
  if (hidden) {
    game_object().set_active(false);
    return;
  }
  if (UiRect* r = get_component<UiRect>()) {
    // Only x is compared with kKeep, and then the whole vector is copied: whoever gives x must
    // give y as well.
    if (offset.x != kKeep) r->offset = offset;
    if (size.x != kKeep) r->size = size;
  }
}

namespace {
const Canvas* canvas_of(const GameObject& o) {
  for (const GameObject* p = &o; p; p = p->parent())
    if (const Canvas* c = p->get_component<Canvas>()) return c;
  return nullptr;
}
}  // namespace

float ui_scale(const GameObject& object, float width, float height) {
  const Canvas* c = canvas_of(object);
  float rw = c ? c->reference_width : 1280, rh = c ? c->reference_height : 720;
  // The smaller ratio keeps the whole reference screen in view. With a 1280×720 reference, a
  // 1920×1080 window gives 1.5, and a 1280×960 window gives min(1, 1.33) = 1.
  return std::min(width / rw, height / rh);
}

Rect ui_rect(const GameObject& object, float width, float height) {
  const UiRect* r = object.get_component<UiRect>();
  const GameObject* parent = object.parent();
  Rect parent_rect{0, 0, width, height};
  // The climb ends at a canvas or at a parent without a UiRect; from there the whole window is the
  // parent rectangle.
  if (parent && !object.get_component<Canvas>() && parent->get_component<UiRect>())
    parent_rect = ui_rect(*parent, width, height);
  if (!r || r->stretch) return parent_rect;
  float s = ui_scale(object, width, height);
  float w = r->size.x * s, h = r->size.y * s;
  float ax = parent_rect.x + r->anchor.x * parent_rect.w + r->offset.x * s;
  float ay = parent_rect.y + r->anchor.y * parent_rect.h + r->offset.y * s;
  // At scale 1.5 in a 1920×1080 window, a centred 100×40 element with offset x 10 is 150×60 with
  // its anchor point at (975, 540), so its corner is (900, 510).
  return {ax - r->pivot.x * w, ay - r->pivot.y * h, w, h};
}

namespace {
void collect(GameObject* o, std::vector<GameObject*>& out) {
  // An inactive object takes its whole subtree out of the list. Parents go in before their
  // children, so children draw over them.
  if (!o->active_in_hierarchy()) return;
  if (o->get_component<UiRect>() || o->get_component<Image>() || o->get_component<Text>() ||
      o->get_component<Button>())
    out.push_back(o);
  for (GameObject* ch : o->children()) collect(ch, out);
}
}  // namespace

std::vector<GameObject*> ui_draw_order(const Scene& scene) {
  std::vector<std::pair<int, GameObject*>> canvases;
  for (GameObject* root : scene.roots())
    if (const Canvas* c = root->get_component<Canvas>(); c && root->active_in_hierarchy())
      canvases.push_back({c->sort_order, root});
  // Only sort_order is compared, so the sort must be stable to leave equal canvases in scene
  // order.
  std::stable_sort(canvases.begin(), canvases.end(), [](auto& a, auto& b) { return a.first < b.first; });
  std::vector<GameObject*> out;
  for (auto& [_, root] : canvases)
    for (GameObject* ch : root->children()) collect(ch, out);
  return out;
}

namespace {
bool takes_touch(const GameObject& o) {
  const Button* b = o.get_component<Button>();
  const Image* img = o.get_component<Image>();
  // A button that is not interactable still takes the touch, so a greyed one shields what lies
  // beneath it.
  return (b && b->enabled()) || (img && img->enabled() && img->raycast_target);
}

/// The topmost element in `order` that takes a touch at (x, y); order.size() when none does.
size_t topmost_at(const std::vector<GameObject*>& order, float x, float y, float width, float height) {
  for (size_t i = order.size(); i-- > 0;)
    if (takes_touch(*order[i]) && ui_rect(*order[i], width, height).contains(x, y)) return i;
  return order.size();
}

UiHit hit_of(GameObject* o) {
  UiHit hit;
  hit.element = o;
  Button* b = o->get_component<Button>();
  if (b && b->enabled() && b->interactable) hit.button = b;
  return hit;
}
}  // namespace

UiHit ui_hit_test(const Scene& scene, float x, float y, float width, float height) {
  auto order = ui_draw_order(scene);
  size_t top = topmost_at(order, x, y, width, height);
  return top < order.size() ? hit_of(order[top]) : UiHit{};
}

UiHit ui_touch_test(const Scene& scene, float x, float y, float width, float height, float reach) {
  auto order = ui_draw_order(scene);
  size_t top = topmost_at(order, x, y, width, height);
  UiHit exact = top < order.size() ? hit_of(order[top]) : UiHit{};
  // Anything but a button may still give way to one nearby, including a greyed button or a panel.
  if (exact.button || reach <= 0) return exact;
  // Only buttons drawn above what the finger landed on: a panel hides the buttons beneath it.
  size_t from = top < order.size() ? top + 1 : 0;
  GameObject* best = nullptr;
  float best_d2 = 0;
  for (size_t i = from; i < order.size(); ++i) {
    GameObject* o = order[i];
    const Button* b = o->get_component<Button>();
    if (!b || !b->enabled() || !b->interactable) continue;
    const Rect r = ui_rect(*o, width, height);
    // With reach 22 a 100×30 button grows by 0 sideways and 22 - 15 = 7 above and below, giving a
    // 100×44 area.
    const float gx = std::max(0.0f, reach - r.w / 2), gy = std::max(0.0f, reach - r.h / 2);
    if (!Rect{r.x - gx, r.y - gy, r.w + 2 * gx, r.h + 2 * gy}.contains(x, y)) continue;
    // Distance is measured to the button's own edges, not the grown ones, so a large button is not
    // put at a disadvantage by its far centre.
    const float dx = std::max({r.x - x, 0.0f, x - (r.x + r.w)});
    const float dy = std::max({r.y - y, 0.0f, y - (r.y + r.h)});
    const float d2 = dx * dx + dy * dy;
    if (best && d2 > best_d2) continue;  // a tie goes to the one drawn on top
    // A button covered at its centre (a locked level's tile) is no more reached from beside it.
    if (topmost_at(order, r.x + r.w / 2, r.y + r.h / 2, width, height) != i) continue;
    best = o;
    best_d2 = d2;
  }
  return best ? hit_of(best) : exact;
}

}  // namespace busline
