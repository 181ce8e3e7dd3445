/*
 * Shows stars on the result screen and in the level selection. The result screen reads the tally
 * of the run just played, while the level selection reads saved values, so the two differ when a
 * run falls short of the best. Both fill their labels once in start(); only the replay button is
 * checked again on each update.
 */
#include "game/score/star_displays.h"

#include <algorithm>
#include <cstdlib>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/prefs_store.h"
#include "engine/scene.h"
#include "engine/type_builder.h"
#include "engine/ui.h"
#include "game/level/level_controller.h"
#include "game/menus/level_selection.h"
#include "game/progress/saved_keys.h"
#include "game/replay/replay_keeper.h"
#include "game/score/comfort_rules.h"

namespace busline {

namespace {
constexpr const char* kFilled = "\u2605";
constexpr const char* kEmpty = "\u2606";

void say(const ObjRef& label, const std::string& text) {
  if (GameObject* o = label.get())
    if (Text* t = o->get_component<Text>()) t->text = text;
}

// The clamp keeps a stray stored value from pushing a mode's total past 30.
int saved_stars(int level) { return std::clamp(prefs().get_int(keys::level_stars(level)), 0, 3); }

/// The level number of a level button ("level12" → 12), 0 for any other button.
int level_of(const Button& b) {
  // "level7" gives 7; "level", "level41", "level100" and a name with letters after "level" give 0.
  if (b.handler.rfind("level", 0) != 0 || b.handler.size() <= 5) return 0;
  const std::string digits = b.handler.substr(5);
  if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 2) return 0;
  const int n = std::atoi(digits.c_str());
  return n >= 1 && n <= 40 ? n : 0;
}

Text* add_label(Scene& scene, GameObject& parent, const char* name, Vec3 anchor, Vec3 size, float font, Color color) {
  GameObject* o = scene.create_object(name, &parent);
  UiRect* r = o->add_component<UiRect>();
  r->anchor = anchor;
  r->size = size;
  Text* t = o->add_component<Text>();
  t->font_size = font;
  t->color = color;
  t->bold = true;
  return t;
}
}  // namespace

std::string star_text(int stars) {
  std::string s;
  for (int i = 0; i < 3; ++i) s += i < stars ? kFilled : kEmpty;
  return s;
}

void ResultStars::start() {
  const bool won = LevelController::complete;
  stars.set_active(won);
  breakdown.set_active(won);
  // Set before update(), which reads it to decide on the replay button; after a loss that call
  // hides the button.
  won_ = won;
  update();
  if (!won) return;
  const ComfortTally& run = current_comfort();
  say(stars, star_text(run.stars()) + "   " + std::to_string(run.score()) + " / 100");
  std::string lines = run.breakdown();
  // Puts the penalties on one line, with four spaces for each line break. A ';' already in a
  // translated name becomes a gap too.
  std::replace(lines.begin(), lines.end(), '\n', ';');
  std::string spaced;
  for (char c : lines) spaced += c == ';' ? std::string("    ") : std::string(1, c);
  say(breakdown, spaced);
}

void ResultStars::update() {
  const bool shown = won_ && last_replay().has_value();
  // Compared first, so set_active runs only when the state changes.
  if (GameObject* o = watch_button.get())
    if (o->active_self() != shown) o->set_active(shown);
}

int LevelStars::mode_total(int mode) {
  int total = 0;
  // Mode 2 covers levels 11 to 20; ten levels of up to 3 stars make the 30.
  for (int n = 10 * mode - 9; n <= 10 * mode; ++n) total += saved_stars(n);
  return total;
}

void LevelStars::start() {
  Scene& s = scene();
  std::vector<std::pair<Button*, int>> tiles;
  s.for_each_component<Button>([&](Button* b) {
    if (const int n = level_of(*b)) tiles.emplace_back(b, n);
  });
  // Labels are created after the walk over the buttons, so the scene does not change while it is
  // being walked.
  for (auto [button, n] : tiles) {
    const int stars = saved_stars(n);
    if (stars == 0) continue;  // never won: the tile shows its number alone
    add_label(s, button->game_object(), "Stars", {0.5f, 0.84f, 0}, {150, 28, 0}, 22, {1, 0.85f, 0.25f, 1})->text =
        star_text(stars);
  }
  if (LevelSelection* ls = s.find_component<LevelSelection>()) {
    const ObjRef panels[4] = {ls->mode1_panel, ls->mode2_panel, ls->mode3_panel, ls->mode4_panel};
    for (int m = 1; m <= 4; ++m)
      if (GameObject* p = panels[m - 1].get())
        add_label(s, *p, "StarTotal", {0.5f, 0.29f, 0}, {400, 40, 0}, 30, {1, 0.85f, 0.25f, 1})->text =
            std::string(kFilled) + " " + std::to_string(mode_total(m)) + " / 30";
  }
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT_AS(ResultStars, "result_stars") {
  t.field("stars", &ResultStars::stars);
  t.field("breakdown", &ResultStars::breakdown);
  t.field("watch_button", &ResultStars::watch_button);
}

// Has no fields to register: it finds its buttons and panels in the scene.
BUSLINE_COMPONENT_AS(LevelStars, "level_stars") {}
