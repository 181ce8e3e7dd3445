// Texts in every language stay inside their boxes on every screen, at 16:9 and 4:3, and the glyph
// atlas has every letter the catalogues use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/i18n.h"
#include "engine/scene.h"
#include "engine/settings.h"
#include "engine/ui.h"
#include "game/guidance/driving_guide.h"
#include "game/guidance/level_guide.h"
#include "game/guidance/stop_approach.h"
#include "game/guidance/result_summary.h"
#include "game/level/level_controller.h"
#include "game/menus/bus_spec.h"
#include "game/menus/settings_screen.h"
#include "platform/canvas_plan.h"
#include "platform/scene_renderer.h"
#include "platform/text_atlas.h"
#include "test_support.h"

namespace busline {
namespace {

struct Screen {
  const char* name;
  float w, h;
};
const Screen kScreens[] = {{"16:9", 1280, 720}, {"4:3", 960, 720}};

// Glyph boxes carry the atlas's padding and a pixel of rounding at the baseline.
constexpr float kTolerance = 2.0f;

/// The Text an object shows: its own, else its first child's (as the guide writes it).
Text* text_of(GameObject* o) {
  if (!o) return nullptr;
  if (Text* t = o->get_component<Text>()) return t;
  return o->child(0) ? o->child(0)->get_component<Text>() : nullptr;
}

class TextLayout : public testing::GameFixture {
 protected:
  void TearDown() override {
    set_language("en");
    GameFixture::TearDown();
  }

  /// Fails when `shown` (already in the language, or an English key) drawn in `text`'s box spills out.
  void expect_fits(GameObject& o, const Text& text, const std::string& shown, const Screen& s) {
    if (shown.empty()) return;
    const Rect r = ui_rect(o, s.w, s.h);
    const CanvasText t = canvas_text(text, shown, r, ui_scale(o, s.w, s.h), &atlas);
    std::vector<GlyphQuad> quads;
    layout_text(t, atlas, quads);
    ++checked;
    for (const GlyphQuad& q : quads) {
      const bool inside = q.x0 >= r.x - kTolerance && q.x1 <= r.x + r.w + kTolerance && q.y0 >= r.y - kTolerance &&
                          q.y1 <= r.y + r.h + kTolerance;
      if (!inside) {
        ADD_FAILURE() << language() << " " << s.name << " " << o.path() << ": \"" << t.text << "\" at " << t.px
                      << " px spills out of its box " << r.w << " x " << r.h << " at " << r.x << "," << r.y
                      << " (glyph at " << q.x0 << "," << q.y0 << " - " << q.x1 << "," << q.y1 << ")";
        return;
      }
    }
  }
  void expect_fits(GameObject* o, const std::string& shown, const Screen& s) {
    if (Text* t = text_of(o)) expect_fits(t->game_object(), *t, shown, s);
  }

  /// Every Text of the scene with its own text, shown or hidden (every panel of the screen).
  void check_scene_texts(const Screen& s) {
    for (const auto& o : engine->scene().objects())
      if (const Text* t = o->get_component<Text>()) expect_fits(*o, *t, t->text, s);
  }

  /// Texts the code puts into the scene's boxes, composed in the language in effect.
  void check_code_texts(const Screen& s) {
    Scene& scene = engine->scene();
    if (LevelController* level = LevelController::instance.get()) {
      if (Text* t = level->instructions_text.get())
        for (const std::string& i : level->level_instructions) expect_fits(t->game_object(), *t, i, s);
      if (Text* t = level->alert_text.get())
        for (const char* alert : kAlerts) expect_fits(t->game_object(), *t, alert, s);
    }
    if (const DrivingGuide* guide = scene.find_component<DrivingGuide>()) {
      for (const auto& o : scene.objects()) {
        const LevelGuide* route = o->get_component<LevelGuide>();
        if (!route) continue;
        for (const std::string& goal : route->objectives) expect_fits(guide->objective.get(), goal, s);
        for (const std::string& w : route->waits) expect_fits(guide->waiting.get(), w, s);
        for (const std::string& label : route->labels)
          expect_fits(guide->next_target.get(),
                      trf("{place}  {arrow} {metres} m", {{"place", tr(label)}, {"arrow", "\xE2\x86\x92"}, {"metres", "9999"}}), s);
      }
      expect_fits(guide->speedometer.get(), trf("{speed} km/h", {{"speed", "188"}}), s);
    }
    for (const auto& o : scene.objects())
      if (const StopApproach* a = o->get_component<StopApproach>()) expect_fits(a->prompt.get(), a->message, s);
    if (const ResultSummary* summary = scene.find_component<ResultSummary>())
      for (const char* kind : {"parking", "refuel", "route", "delivered"})
        expect_fits(summary->label.get(), ResultSummary::line(kind, 99999), s);
    for (const auto& o : scene.objects()) {
      const BusCard* card = o->get_component<BusCard>();
      if (!card || !card->text.get()) continue;
      for (const auto& b : scene.objects())
        if (const BusSpec* spec = b->get_component<BusSpec>())
          expect_fits(card->text.get()->game_object(), *card->text.get(), tr(spec->name) + "\n" + BusCard::figures(*spec), s);
    }
    for (const auto& o : scene.objects())
      if (o->get_component<DriveKeysHelp>())
        if (Text* t = o->get_component<Text>()) {
          Settings wide;
          wide.keys = {"keypad 8", "page down", "right shift", "right ctrl", "backspace"};
          expect_fits(*o, *t, drive_keys_text(Settings{}), s);
          expect_fits(*o, *t, drive_keys_text(wide), s);
        }
    if (const SettingsScreen* screen = scene.find_component<SettingsScreen>())
      if (Text* t = screen->language_text.get())
        for (const Language& l : languages()) expect_fits(t->game_object(), *t, l.native_name, s);
  }

  // The mission alerts of levels 31 to 40, as the level controller shows them.
  static constexpr const char* kAlerts[] = {
      "LET THE POLICE CHASE TEXI",          "FIRE ALERT BE CAREFULL",
      "ENJOY THE FITNESS",                  "WAIT FOR THE BUSES FOR PARKING SPACE",
      "WAIT FOR ABULANCE TO CROSS THE ROAD", "ROAD BLOCKED WAIT FOR CARANE TO CLEAR THE ROAD",
      "SCHOOL AHEAD WAIT FOR CHILDRENS TO CORSS THE ROAD", "BE CAREFULL FROM THE FAST MOVING TEXI",
      "DRIVE SLOWLEY,ENTRING AIRPORT"};

  TextAtlas atlas;
  int checked = 0;
};

TEST_F(TextLayout, EveryTextFitsItsBoxInEveryLanguageOnEveryScreen) {
  ASSERT_TRUE(atlas.ok()) << "the DejaVu fonts are needed (fonts-dejavu-core)";
  for (const std::string& name : scenes::catalogue()) {
    if (name == scenes::Gameplay) {
      load_level(31);
    } else {
      load(name);
    }
    for (const Language& l : languages()) {
      set_language(l.code);
      for (const Screen& s : kScreens) {
        check_scene_texts(s);
        check_code_texts(s);
      }
    }
    set_language("en");
  }
  EXPECT_GT(checked, 5000);  // the walk reached the scenes' texts
}

TEST_F(TextLayout, FittingShrinksThenWrapsAndNeverSpills) {
  ASSERT_TRUE(atlas.ok());
  struct Case {
    const char* text;
    float px, w, h;
    bool shrinks, wraps;
  };
  const Case cases[] = {
      {"OK", 28, 200, 60, false, false},                                  // fits as it is
      {"EINSTELLUNGEN", 28, 180, 60, true, false},                        // a little too wide: smaller
      {"KARŞIDAN GEÇEN OKUL ÇOCUKLARI İÇİN DUR", 28, 260, 120, false, true},  // far too wide, tall box: wrapped
      {"KARŞIDAN GEÇEN OKUL ÇOCUKLARI İÇİN DUR", 28, 420, 70, true, false},   // a little too wide: smaller
      {"ПОДОЖДИТЕ, ПОКА КРАН ОСВОБОДИТ ДОРОГУ", 40, 200, 50, true, true},   // a tiny box: whatever it takes
      {"Kameraempfindlichkeit", 26, 120, 54, true, false},                 // one long word: only smaller
  };
  for (const Case& c : cases) {
    const TextFit fit = fit_text(atlas, c.text, c.px, FontFace::regular, c.w, c.h);
    float w = 0, h = 0;
    text_extent(atlas, c.text, fit, FontFace::regular, c.w, w, h);
    EXPECT_LE(w, c.w) << c.text;
    EXPECT_LE(h, c.h) << c.text;
    EXPECT_EQ(fit.px < c.px, c.shrinks) << c.text;
    EXPECT_EQ(fit.wrap, c.wraps) << c.text;
    // Shrinking alone stops at its floor; below it a text of several words wraps.
    if (!fit.wrap && std::string(c.text).find(' ') != std::string::npos) {
      EXPECT_GE(fit.px, c.px * kFitShrinkFloor - 0.01f) << c.text;
    }
  }
}

TEST(GlyphAtlas, HasEveryLetterTheCataloguesUse) {
  TextAtlas atlas;
  ASSERT_TRUE(atlas.ok()) << "the DejaVu fonts are needed (fonts-dejavu-core)";
  const std::vector<uint32_t> cps = catalogue_code_points();
  EXPECT_GT(cps.size(), 100u);
  for (uint32_t cp : cps) {
    EXPECT_TRUE(atlas.has_glyph(cp, FontFace::regular)) << "U+" << std::hex << cp << " is not in the atlas";
    EXPECT_TRUE(atlas.has_glyph(cp, FontFace::bold)) << "U+" << std::hex << cp << " is not in the bold atlas";
  }
  // Turkish and Russian letters in particular, which Latin-1 lacks.
  for (uint32_t cp : {0x130u, 0x131u, 0x11Fu, 0x15Fu, 0x416u, 0x44Fu, 0x451u}) EXPECT_TRUE(atlas.has_glyph(cp)) << cp;
  EXPECT_FALSE(atlas.has_glyph(0x4E2Du));  // a letter no catalogue uses is not baked
}

}  // namespace
}  // namespace busline
