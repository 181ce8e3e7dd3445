// Layout of every scene's canvases at the common screen shapes: no two touch targets (buttons a
// player can reach, and the corner banners shown) overlap, so a banner never covers a button.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/ads.h"
#include "engine/input.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "game/menus/level_selection.h"
#include "game/menus/mode_selection.h"
#include "game/progress/saved_keys.h"
#include "test_support.h"

namespace busline {
namespace {

// Sets the game in one state after another, works out where its buttons, banners and messages land
// for a given window size, and fails on any two that share pixels. The fixture's targets() does
// the measuring from the scene's draw order, and the tests compare its rectangles with the
// screen's edges, with each other, with touch samples or with message boxes. The size is passed as
// an argument, so one loaded state is measured at several sizes without loading again. Tests that
// walk a list of states reset the process flags first and run set_up after, because some set_ups
// raise static flags of their own before they load.
struct Screen {
  const char* name;
  float w, h;
};
const Screen kScreens[] = {{"16:9", 1280, 720}, {"16:10", 1280, 800}, {"4:3", 1024, 768},
                           {"800x480", 800, 480}, {"900x500", 900, 500}};

// The name is the object's path for a button, or "banner " and the corner for a banner. The
// fingertip test compares it with hit paths and skips by that prefix, so the two forms must stay
// distinct.
struct Target {
  std::string name;
  Rect r;
};

// True only when the two intrude on each other by more than e on both axes. With a spanning x 0 to
// 100, a box starting at 99.6 is still clear (100.1 is not below 100), while one starting at 99
// counts as overlapping across.
bool overlap(const Rect& a, const Rect& b) {
  constexpr float e = 0.5f;  // px: touching edges are fine
  return a.x + e < b.x + b.w && b.x + e < a.x + a.w && a.y + e < b.y + b.h && b.y + e < a.y + a.h;
}

class UiLayout : public testing::GameFixture {
 protected:
  void start_level(int n) {
    load_level(n);
    frames(2);
  }

  /// Buttons a finger can reach now, in window pixels, and the banners shown.
  std::vector<Target> targets(float w, float h) {
    // Later entries lie on top of earlier ones, so an index here serves as depth.
    std::vector<GameObject*> order = ui_draw_order(engine->scene());
    // The topmost shown full-screen panel takes every touch beneath it.
    size_t floor = 0;
    for (size_t i = 0; i < order.size(); ++i) {
      const UiRect* r = order[i]->get_component<UiRect>();
      const Image* img = order[i]->get_component<Image>();
      // An image that lets touches through, or is fully transparent, does not count as a cover
      // even at full size.
      if (r && img && img->raycast_target && img->color.a > 0) {
        Rect rr = ui_rect(*order[i], w, h);
        // Each match overwrites the last, so the topmost cover wins; with none, floor stays 0 and
        // the whole scene counts. The slack absorbs rounding: at 1280 x 720, a panel at 0.4 and
        // 1279 wide still covers.
        if (rr.x <= 0.5f && rr.y <= 0.5f && rr.w >= w - 1 && rr.h >= h - 1) floor = i;
      }
    }
    std::vector<Target> out;
    // Starts at the cover itself, not after it, so a full-screen panel that is also a button is
    // kept as a target.
    for (size_t i = floor; i < order.size(); ++i) {
      const Button* b = order[i]->get_component<Button>();
      if (b && b->interactable) out.push_back({order[i]->path(), ui_rect(*order[i], w, h)});
    }
    // Banners are not taken from the draw order, so a covering panel does not remove them from the
    // list.
    for (BannerCorner c : {BannerCorner::top_left, BannerCorner::top_right, BannerCorner::bottom_left,
                           BannerCorner::bottom_right})
      if (ad_service.banner_shown(c)) {
        BannerRect br = banner_rect(c, w, h);
        out.push_back({std::string("banner ") + corner_name(c), {br.x, br.y, br.w, br.h}});
      }
    return out;
  }

  // set_up returns nothing because the ASSERT macros need a void function. A failed one leaves
  // only the lambda: the test is marked failed, but the caller still goes on to measure.
  struct State {
    const char* name;
    std::function<void()> set_up;
  };
  /// Every scene a player meets, in the states that show different buttons.
  std::vector<State> scene_states() {
    // The lambdas hold the fixture by reference, so the list must not outlive the running test.
    return {

      {"startup", [&] { load("startup"); frames(2); }},
      {"mainmenu", [&] { load("mainmenu"); wait(1); }},
      {"carselection", [&] { load("carselection"); wait(1); }},
      {"modeselection", [&] { load("modeselection"); wait(1); }},
      {"levelselection", [&] { ModeSelection::mode1_chosen = true; load("levelselection"); wait(1); }},
      {"level 1", [&] { start_level(1); }},
      {"level 1 night", [&] { start_level(1); ASSERT_EQ(script("press /HUD/nbtn"), ""); }},
      {"level 1 paused", [&] { start_level(1); ASSERT_EQ(script("press /HUD/PauseButton\nwait 2"), ""); }},
      {"level 21 intro", [&] { start_level(21); }},
      {"level 21 driving", [&] { start_level(21); ASSERT_EQ(script("press /Intro/d1/OK"), ""); }},
      {"level 31 instructions", [&] { start_level(31); }},
      {"level 31 driving", [&] { start_level(31); ASSERT_EQ(script("press /InstructionsCanvas/insructions_panel/Close"), ""); }},
      {"failcomplete won", [&] { LevelController::complete = true; load("failcomplete"); wait(2); }},
      {"failcomplete failed", [&] { LevelController::fail = true; load("failcomplete"); wait(2); }},
      {"testdrive", [&] { load("testdrive"); wait(1); }},
        {"settings", [&] { load("settings"); wait(1); }},
        {"settings from the pause", [&] { start_level(1); ASSERT_EQ(script("press /HUD/PauseButton\nwait 1"), ""); load("settings"); wait(1); }},
    };
  }

  void check(const std::string& state) {
    for (const Screen& s : kScreens) {
      std::vector<Target> t = targets(s.w, s.h);
      // Each pair is compared once, and each target is also held to the screen's edges with half a
      // pixel of leeway.
      for (size_t i = 0; i < t.size(); ++i) {
        const Rect& a = t[i].r;
        EXPECT_TRUE(a.x >= -0.5f && a.y >= -0.5f && a.x + a.w <= s.w + 0.5f && a.y + a.h <= s.h + 0.5f)
            << state << " at " << s.name << ": " << t[i].name << " leaves the screen";
        for (size_t j = i + 1; j < t.size(); ++j)
          EXPECT_FALSE(overlap(a, t[j].r)) << state << " at " << s.name << ": " << t[i].name << " overlaps "
                                           << t[j].name;
      }
    }
  }
};

TEST_F(UiLayout, NoTwoTouchTargetsOverlapInAnySceneAtAnyScreenShape) {
  for (const State& st : scene_states()) {
    SCOPED_TRACE(st.name);
    ProcessFlags::reset_all();
    st.set_up();
    check(st.name);
  }
}

// On phone screens (sizes in CSS pixels, a density of one) a fingertip reaches every button over
// a whole 44 x 44 square about its centre (kept on the screen), and no neighbour takes it there.
TEST_F(UiLayout, EveryButtonTakesAFingertipOverA44PointSquareOnPhoneScreens) {
  const Screen phones[] = {{"844x390", 844, 390}, {"740x360", 740, 360}, {"667x375", 667, 375}};
  // The reach extends to both sides of the centre, hence the doubling: a 44 point square means a
  // reach of 22.
  constexpr float kSide = 2 * InputState::kTouchReachPoints;
  // Set before the first state loads, so that every state is built with it on.
  engine->input().touch_first = true;  // the phone layouts
  for (const State& st : scene_states()) {
    SCOPED_TRACE(st.name);
    ProcessFlags::reset_all();
    st.set_up();
    for (const Screen& s : phones)
      for (const Target& t : targets(s.w, s.h)) {
        // A banner is no button, so the hit tests below could never return its name.
        if (t.name.rfind("banner ", 0) == 0) continue;
        const float cx = t.r.x + t.r.w / 2, cy = t.r.y + t.r.h / 2;
        UiHit centre = ui_hit_test(engine->scene(), cx, cy, s.w, s.h);
        if (!centre.button || centre.element->path() != t.name) continue;  // covered: a locked level
        // Half a pixel in from the square's edges, where rounding decides.
        const float x0 = std::clamp(cx - kSide / 2, 0.0f, s.w - kSide) + 0.5f;
        // The square is moved onto the screen, not trimmed. For a centre at y 10, 10 - 22 = -12 is
        // clamped to 0, so the samples run from 0.5 to 43.5 and still span the full side.
        const float y0 = std::clamp(cy - kSide / 2, 0.0f, s.h - kSide) + 0.5f;
        std::string missed;
        // Nine by nine samples, 43 / 8 = 5.375 px apart; both loops end at the first miss, which
        // is the one reported.
        for (int i = 0; i <= 8 && missed.empty(); ++i)
          for (int j = 0; j <= 8 && missed.empty(); ++j) {
            const float x = x0 + (kSide - 1) * static_cast<float>(i) / 8, y = y0 + (kSide - 1) * static_cast<float>(j) / 8;
            // Unlike the centre test, this one is given the reach, so a point outside the drawn
            // button may still count, provided no neighbour wins it.
            UiHit hit = ui_touch_test(engine->scene(), x, y, s.w, s.h, InputState::kTouchReachPoints);
            if (!hit.button || hit.element->path() != t.name)
              missed = std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)) + " reaches " +
                       (hit.element ? hit.element->path() : std::string("nothing"));
          }
        EXPECT_EQ(missed, "") << st.name << " at " << s.name << ": " << t.name << " (" << t.r.x << "," << t.r.y << " " << t.r.w << "x" << t.r.h << ")";
      }
  }
}

// The settings a phone has no use for are left out there, and only there.
TEST_F(UiLayout, APhoneLeavesOutWindowSizeVerticalSyncAndDrivingKeys) {
  // Running both ways keeps the test honest: a row hidden everywhere would fail the desktop turn.
  for (bool phone : {false, true}) {
    SCOPED_TRACE(phone ? "phone" : "desktop");
    engine->input().touch_first = phone;
    load("settings");
    frames(1);
    for (const char* row : {"/Canvas/Panel/WindowSizeUp", "/Canvas/Panel/Vsync", "/Canvas/Panel/KeyBrake",
                            "/Canvas/Panel/Help"})
      EXPECT_EQ(script(std::string("expect ") + (phone ? "hidden " : "shown ") + row), "");
    for (const char* row : {"/Canvas/Panel/MusicUp", "/Canvas/Panel/FullScreen", "/Canvas/Panel/LanguageUp"})
      EXPECT_EQ(script(std::string("expect shown ") + row), "");
  }
}

// The driving screen's messages (mission alert, stop and waiting banners, objective, next place,
// the seat badge, the passenger count) never cover a button, a banner or one another.
TEST_F(UiLayout, MessagesNeverCoverAButtonABannerOrOneAnother) {
  const char* const kMessages[] = {"/AlertCanvas/alert_image", "/HUD/Guide/Waiting", "/HUD/StopPrompt",
                                   "/HUD/Guide/Objective", "/HUD/Guide/NextTarget", "/HUD/animation_seat",
                                   "/HUD/PassengerCount", "/HUD/Guide/Speedometer"};
  struct State {
    const char* name;
    std::function<void()> set_up;
  };
  auto bus = [&](const std::string& steps) { ASSERT_EQ(script(steps), ""); };
  const State states[] = {
      {"level 31 alert while driving", [&] {
         start_level(31);
         bus("press /InstructionsCanvas/insructions_panel/Close\nhold up 1\n"
             "enter @gameplay.BUSES_GAMEPLAY[0] tag:alert\nframes 1");
       }},
      {"level 6 stop ahead under an alert", [&] {
         start_level(6);
         bus("hold up 1\nenter @gameplay.BUSES_GAMEPLAY[0] /Levels/Level_6/Approaches/Approach0\nframes 1");
         // Switched on directly, so the alert is up together with the stop's messages; the frame
         // after it runs before anything is measured.
         find("/AlertCanvas/alert_image")->set_active(true);
         frames(1);
       }},
      {"level 31 boarding under an alert", [&] {
         start_level(31);
         bus("press /InstructionsCanvas/insructions_panel/Close\n"
             "enter @gameplay.BUSES_GAMEPLAY[0] /Levels/Level_31/PickPoint1\nwait 5");
         find("/AlertCanvas/alert_image")->set_active(true);
         frames(1);
       }},
      {"level 31 seated", [&] {
         start_level(31);
         // The script itself expects the badge, so a change in boarding time fails here instead of
         // leaving the badge unmeasured.
         bus("press /InstructionsCanvas/insructions_panel/Close\n"
             "enter @gameplay.BUSES_GAMEPLAY[0] /Levels/Level_31/PickPoint1\nwait 15.3\nexpect shown /HUD/animation_seat");
       }},
  };
  for (const State& st : states) {
    SCOPED_TRACE(st.name);
    ProcessFlags::reset_all();
    st.set_up();
    for (const Screen& sc : kScreens) {
      std::vector<Target> shown_messages;
      for (const char* m : kMessages)
        if (GameObject* o = find(m); o && o->active_in_hierarchy())
          shown_messages.push_back({m, ui_rect(*o, sc.w, sc.h)});
      // Messages that are absent or inactive are skipped above, so without this minimum a state
      // showing none would pass unnoticed.
      EXPECT_GE(shown_messages.size(), 3u);
      const std::vector<Target> t = targets(sc.w, sc.h);
      for (size_t i = 0; i < shown_messages.size(); ++i) {
        for (const Target& b : t)
          EXPECT_FALSE(overlap(shown_messages[i].r, b.r))
              << st.name << " at " << sc.name << ": " << shown_messages[i].name << " covers " << b.name;
        for (size_t j = i + 1; j < shown_messages.size(); ++j)
          EXPECT_FALSE(overlap(shown_messages[i].r, shown_messages[j].r))
              << st.name << " at " << sc.name << ": " << shown_messages[i].name << " covers " << shown_messages[j].name;
      }
    }
  }
}

// A locked level tile still shows its number: the lock is see-through and its word sits below the
// number's line.
TEST_F(UiLayout, LockedLevelTilesKeepTheirNumberReadable) {
  ModeSelection::mode1_chosen = true;
  load("levelselection");
  wait(1);
  int locks = 0;
  for (int n = 2; n <= 10; ++n) {
    SCOPED_TRACE(n);
    const std::string tile = "/Canvas/panel1/Level" + std::to_string(n);
    // An unlocked tile is passed over here; the count after the loop catches it.
    if (!shown(tile + "/Lock")) continue;
    ++locks;
    EXPECT_LE(find(tile + "/Lock")->get_component<Image>()->color.a, 0.6f);
    const Text* number = find(tile + "/Label")->get_component<Text>();
    EXPECT_EQ(number->text, std::to_string(n));
    const Rect t = ui_rect(*find(tile), 1280, 720);
    const Rect word = ui_rect(*find(tile + "/Lock/Label"), 1280, 720);
    // Takes the number's line as centred on the tile. For a tile at y 200, 100 high, with a font
    // size of 40, the word must start at 200 + 50 + 20 = 270 or lower.
    EXPECT_GE(word.y, t.y + t.h / 2 + number->font_size / 2) << "LOCKED clears the number";
  }
  EXPECT_EQ(locks, 9) << "a fresh save locks levels 2 to 10";
}

}  // namespace
}  // namespace busline
