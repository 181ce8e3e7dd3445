// The desktop loop end to end in a hidden window: it runs the asked frames, writes the
// screenshot of the last one, and refuses a scene it cannot load.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>

#include "engine/stop_signal.h"

#include "platform/desktop_app.h"
#include "platform/sdl_window.h"
#include "platform_xvfb.h"
#include "test_support.h"

namespace busline::testing {
namespace {

// The private display is started once and shared by the suite, while each test gets its own
// TempDir, so saved progress and screenshots do not mix.
class DesktopLoop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { display_.start(); }
  static void TearDownTestSuite() { display_.stop(); }
  void SetUp() override {
    if (!SdlWindow::has_display()) GTEST_SKIP() << "no display";
  }
  // Twenty frames let a run end by itself. With vsync off it does not wait for the screen's
  // refresh. A test that needs an endless run sets frames to -1.
  DesktopOptions options(const std::string& scene) const {
    DesktopOptions o;
    o.scene_dir = scene_directory();
    o.catalogue = scenes::catalogue();
    o.scene = scene;
    o.frames = 20;
    o.mute = true;
    o.hidden = true;
    o.vsync = false;
    o.width = 320;
    o.height = 180;
    return o;
  }
  static inline PrivateDisplay display_;
  TempDir dir;
};

TEST_F(DesktopLoop, RunsTheFramesAndWritesTheLastOneAsAPng) {
  PrefsStore store(dir.path() / "prefs.txt");
  DesktopOptions o = options(scenes::TestDrive);
  o.screenshot = (dir.path() / "shot.png").string();
  DesktopApp app(store, o);
  EXPECT_EQ(app.run(), 0);
  EXPECT_EQ(app.stats().frames, 20);
  EXPECT_GT(app.stats().fps(), 0);
  std::ifstream png(o.screenshot, std::ios::binary);
  std::string head(8, '\0');
  ASSERT_TRUE(png.read(head.data(), 8));
  // These eight bytes are the fixed PNG signature: they show that a PNG was written, not what is
  // in the picture.
  EXPECT_EQ(head, "\x89PNG\r\n\x1a\n");
}

TEST_F(DesktopLoop, ARefusedFirstSceneEndsTheRun) {
  PrefsStore store(dir.path() / "prefs.txt");
  DesktopApp app(store, options("no_such_scene"));
  EXPECT_EQ(app.run(), 3);  // a scene file was refused
  EXPECT_EQ(app.stats().frames, 0);
}

TEST_F(DesktopLoop, StopSignalsSaveAndEndTheRunCleanly) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal_name(sig));
    const std::filesystem::path file = dir.path() / (std::to_string(sig) + ".txt");
    PrefsStore store(file);
    store.set_int("Points", sig);  // pending: the last second's change
    DesktopOptions o = options(scenes::TestDrive);
    o.frames = -1;  // until stopped
    DesktopApp app(store, o);
    // The handlers go in before raise, or the signal's default action would end the test process.
    // The signal is handled before raise returns, so run() starts with the stop already pending;
    // with frames at -1 the test relies on it to end.
    install_stop_handlers();
    raise(sig);
    EXPECT_EQ(app.run(), 0);
    // The stop state outlives the app, so it is cleared before the next signal's turn; otherwise
    // that run could end on the old one.
    reset_stop_signal();
    // A second store reads the file afresh, so the value must have reached the disk.
    EXPECT_EQ(PrefsStore(file).get_int("Points"), sig);
  }
}

TEST_F(DesktopLoop, AProgressThatCannotBeSavedEndsTheRunWithFour) {
  // A plain file stands where a directory is needed, so prefs.txt cannot be created beneath it and
  // saving fails.
  std::ofstream(dir.path() / "a-file") << "x";
  PrefsStore store(dir.path() / "a-file" / "prefs.txt");
  store.set_int("Points", 1);
  DesktopApp app(store, options(scenes::TestDrive));
  EXPECT_EQ(app.run(), 4);
  EXPECT_EQ(app.stats().frames, 20) << "the game went on playing";
}

}  // namespace
}  // namespace busline::testing

namespace busline::testing {
namespace {

// The engine note belongs to the shown bus: driven, or idling while a stop holds it.
class EngineNote : public GameFixture {};

// Both buses name the same Controls object. Hiding it is how the case holds B at a stop, and B
// must still be heard. With both buses hidden heard_vehicle gives null, which the check turns into
// an empty path.
TEST_F(EngineNote, FollowsTheShownBusAndIdlesAtStops) {
  struct Case {
    const char* name;
    bool first_shown, second_shown, controls_shown;
    const char* heard;  // "" for none
  };
  const Case cases[] = {
      {"driving the second bus", false, true, true, "/B"},
      {"held at a stop", false, true, false, "/B"},
      {"no bus shown", false, false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load_json("buses", std::string(R"({"objects": [
      {"name": "Controls", "active": )") + (c.controls_shown ? "true" : "false") + R"(},
      {"name": "A", "active": )" + (c.first_shown ? "true" : "false") + R"(, "components": [{"type": "Vehicle", "controls": "/Controls"}]},
      {"name": "B", "active": )" + (c.second_shown ? "true" : "false") + R"(, "components": [{"type": "Vehicle", "controls": "/Controls"}]}
    ]})");
    const Vehicle* v = heard_vehicle(engine->scene());
    EXPECT_EQ(v ? v->game_object().path() : std::string(), c.heard);
  }
}

}  // namespace
}  // namespace busline::testing
