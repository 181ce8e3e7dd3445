// Full screen in a real window: F11 and the settings' switch are one switch (either moves the
// window and the other follows), and every picture is drawn at the size the window really has
// from the frame after the change on, back in a window included.
#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/prefs_store.h"
#include "engine/settings.h"
#include "game/progress/scene_names.h"
#include "platform/desktop_app.h"
#include "platform/sdl_window.h"
#include "platform_xvfb.h"
#include "test_support.h"

namespace busline::testing {
namespace {

class FullScreen : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { display_.start(); }
  static void TearDownTestSuite() { display_.stop(); }
  void SetUp() override {
    if (!SdlWindow::has_display()) GTEST_SKIP() << "no display";
  }
  void TearDown() override { set_settings_store(nullptr); }
  static inline PrivateDisplay display_;
  TempDir dir;
};

void press_f11() {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.scancode = SDL_SCANCODE_F11;
  e.key.keysym.sym = SDLK_F11;
  e.key.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
  SDL_PushEvent(&e);
  e.type = SDL_KEYUP;
  e.key.state = SDL_RELEASED;
  SDL_PushEvent(&e);
}

struct Step {
  const char* what;
  std::function<void(SettingsStore&)> act;  ///< done before the frame
  bool full;                                ///< full screen after it
};

TEST_F(FullScreen, F11AndTheSettingsSwitchAgreeAndTheDrawingFollowsTheWindow) {
  PrefsStore prefs(dir.path() / "prefs.txt");
  SettingsStore settings(dir.path() / "settings.txt");
  set_settings_store(&settings);
  const std::vector<Step> steps = {
      {"F11 from the window", [](SettingsStore&) { press_f11(); }, true},
      {"F11 again", [](SettingsStore&) { press_f11(); }, false},
      {"the settings' switch on", [](SettingsStore& s) { Settings v = s.get(); v.fullscreen = true; s.set(v); }, true},
      {"F11 after the switch", [](SettingsStore&) { press_f11(); }, false},
      {"F11 on, the switch off", [](SettingsStore&) { press_f11(); }, true},
      {"the settings' switch off", [](SettingsStore& s) { Settings v = s.get(); v.fullscreen = false; s.set(v); }, false},
  };
  constexpr int kFramesPerStep = 8;
  // The change is asked for before frame 0 of a step and made in it (F11 is read with that
  // frame's input); the picture of frame 1 must be at the new size already.
  constexpr int kCheckAt = 2;
  DesktopOptions o;
  o.scene_dir = scene_directory();
  o.catalogue = scenes::catalogue();
  o.scene = scenes::MainMenu;
  o.frames = static_cast<long long>(steps.size() + 1) * kFramesPerStep;
  o.mute = true;
  o.vsync = false;
  o.width = 960;
  o.height = 540;
  DesktopApp* running = nullptr;
  long long frame = 0;
  std::vector<std::string> seen;
  o.before_frame = [&](Engine&) {
    const long long step = frame / kFramesPerStep - 1, at = frame % kFramesPerStep;
    ++frame;
    if (step < 0 || step >= static_cast<long long>(steps.size())) return true;
    const Step& s = steps[static_cast<size_t>(step)];
    if (at == 0) s.act(settings);
    if (at != kCheckAt) return true;
    // The switch, the window and the last picture all say the same.
    SDL_Window* w = SDL_GL_GetCurrentWindow();
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(w, &dw, &dh);
    SDL_DisplayMode desktop{};
    SDL_GetDesktopDisplayMode(0, &desktop);
    const bool window_full = (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    const int want_w = s.full ? desktop.w : 960, want_h = s.full ? desktop.h : 540;
    seen.push_back(std::string(s.what) + ": settings " + (settings.get().fullscreen ? "full" : "window") +
                   ", window " + (window_full ? "full" : "window") + ", drawable " + std::to_string(dw) + "x" +
                   std::to_string(dh) + ", drawn " + std::to_string(running->stats().drawn_width) + "x" +
                   std::to_string(running->stats().drawn_height));
    EXPECT_EQ(settings.get().fullscreen, s.full) << seen.back();
    EXPECT_EQ(window_full, s.full) << seen.back();
    EXPECT_EQ(dw, want_w) << seen.back();
    EXPECT_EQ(dh, want_h) << seen.back();
    EXPECT_EQ(running->stats().drawn_width, dw) << seen.back();
    EXPECT_EQ(running->stats().drawn_height, dh) << seen.back();
    return true;
  };
  DesktopApp app(prefs, o);
  running = &app;
  EXPECT_EQ(app.run(), 0);
  EXPECT_EQ(seen.size(), steps.size());
}

}  // namespace
}  // namespace busline::testing
