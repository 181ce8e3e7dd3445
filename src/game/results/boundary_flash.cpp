/*
 * Picks a screen edge from the wording of the fail reason, shows it at full strength with the
 * knock, then fades it out by age. start() chooses the edge and leaves it in shown_; update() does
 * nothing while that is empty or inactive.
 */
#include "game/results/boundary_flash.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/ui.h"
#include "game/level/level_controller.h"

namespace busline {

namespace {
bool ends_with(const std::string& s, const std::string& tail) {
  // The size test must come first, as the unsigned subtraction would wrap for a string shorter
  // than the tail.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

void set_alpha(GameObject* o, float a) {
  if (Image* img = o ? o->get_component<Image>() : nullptr) img->color.a = a;
}
}  // namespace

GameObject* BoundaryFlash::edge_for(const std::string& reason) const {
  // rfind from position 0 can match only at the start, making this a prefix test.
  if (reason.rfind("The bus touched the boundary", 0) != 0) return nullptr;
  if (ends_with(reason, " ahead")) return ahead.get();
  if (ends_with(reason, " behind")) return behind.get();
  if (ends_with(reason, " on the left")) return left.get();
  if (ends_with(reason, " on the right")) return right.get();
  return nullptr;
}

void BoundaryFlash::start() {
  // Hidden before the early returns, so a win or another kind of failure shows no edge.
  for (const ObjRef* e : {&ahead, &behind, &left, &right}) e->set_active(false);
  if (!LevelController::fail || LevelController::complete) return;
  GameObject* edge = edge_for(LevelController::fail_reason);
  if (!edge) return;
  shown_ = ObjRef(edge);
  age_ = 0;
  edge->set_active(true);
  set_alpha(edge, strength);
  if (AudioSource* s = knock.get()) s->play();
}

void BoundaryFlash::update() {
  GameObject* edge = shown_.get();
  if (!edge || !edge->active_in_hierarchy()) return;
  age_ += delta_time();
  // With the defaults, 0.45 s leaves 0.5, which squared and times 0.85 gives an alpha of about
  // 0.21.
  const float left_of = 1.0f - static_cast<float>(age_) / std::max(seconds, 0.01f);
  if (left_of <= 0) {
    edge->set_active(false);
    return;
  }
  set_alpha(edge, strength * left_of * left_of);  // fast at first, then gently out
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT_AS(BoundaryFlash, "boundary_flash") {
  t.field("ahead", &BoundaryFlash::ahead);
  t.field("behind", &BoundaryFlash::behind);
  t.field("left", &BoundaryFlash::left);
  t.field("right", &BoundaryFlash::right);
  t.field("knock", &BoundaryFlash::knock);
  t.field("seconds", &BoundaryFlash::seconds);
  t.field("strength", &BoundaryFlash::strength);
}
