// What belongs together reaches the disk together: a purchase, and a level's unlock with its
// reward and next level, which the driving scene and the result screen write frames apart.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/file_ops.h"
#include "game/menus/garage_controller.h"
#include "game/progress/saved_keys.h"
#include "game/results/result_screen.h"
#include "platform/desktop_app.h"
#include "platform/gl_renderer.h"
#include "test_support.h"

namespace busline::testing {
namespace {

namespace fs = std::filesystem;

/// Counts the flushes that reached the disk (the rename onto the save), and can fail them.
struct CountingOps : FileOps {
  fs::path save;
  int commits = 0;
  bool fail_open = false;
  int open(const fs::path& f, int flags, mode_t mode) override {
    if (fail_open) {
      errno = ENOSPC;
      return -1;
    }
    return FileOps::open(f, flags, mode);
  }
  int rename(const fs::path& a, const fs::path& b) override {
    const int r = FileOps::rename(a, b);
    if (r == 0 && b == save) ++commits;
    return r;
  }
};

/// The file as a fresh start would read it, with no backup to fall back on.
PrefsMap on_disk(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  std::string why;
  auto values = parse_prefs(s.str(), &why);
  EXPECT_TRUE(values.has_value() || s.str().empty()) << why;
  return values.value_or(PrefsMap{});
}

int32_t value(const PrefsMap& m, const std::string& key) {
  auto it = m.find(key);
  return it == m.end() ? 0 : it->second;
}

class SavingTest : public GameFixture {
 protected:
  /// Swaps the fixture's store for one on `ops`, as the engine sees it.
  void use_ops(std::shared_ptr<CountingOps> o) {
    o->save = dir.path() / "prefs.txt";
    store = std::make_unique<PrefsStore>(dir.path() / "prefs.txt", o);
    engine->services().prefs = store.get();
  }
  /// Level 5 driven to its finish, as far as the frame in which the driving scene writes its unlock.
  void win_level_5_up_to_the_unlock() {
    ASSERT_EQ(script("set key level 5\nset key Points 100\nset flag levelselection.lvl5 true\nload gameplay\n"
                     "frames 2\nflush\nenter @gameplay.BUSES_GAMEPLAY[0] /Levels/Level_5/Finish"),
              "");
    frames(1);  // the per-frame step writes "l5" and asks for the result screen
    ASSERT_EQ(store->get_int(keys::level_unlock(5)), 1);
    ASSERT_EQ(store->get_int(keys::Points), 100) << "the result screen has not started yet";
  }
  fs::path file() const { return dir.path() / "prefs.txt"; }
};

TEST_F(SavingTest, APurchaseIsOneFlush) {
  auto ops = std::make_shared<CountingOps>();
  use_ops(ops);
  store->set_int(keys::bus_unlock("Bus2"), 0);
  load(scenes::CarSelection);
  ASSERT_EQ(script("press /Canvas/NXT\nframes 1"), "");
  const GarageController& car = *find("/Garage")->get_component<GarageController>();
  const std::string bus = keys::bus_unlock(car.buses[1]->name());
  store->set_int(keys::Points, 100000);
  ASSERT_TRUE(store->flush());
  const int before = ops->commits;
  ASSERT_EQ(script("press /Canvas/Buy"), "");
  EXPECT_EQ(ops->commits - before, 1) << "the bus and its price in one flush";
  const PrefsMap disk = on_disk(file());
  EXPECT_EQ(value(disk, bus), 1);
  EXPECT_LT(value(disk, keys::Points), 100000);
}

TEST_F(SavingTest, AWinReachesTheDiskWholeOrNotAtAll) {
  win_level_5_up_to_the_unlock();
  // The store's own flush and any explicit one in this window keep the unlock back.
  store->end_of_frame(engine->time().real_time + 5);
  ASSERT_TRUE(store->flush());
  PrefsMap disk = on_disk(file());
  EXPECT_EQ(value(disk, keys::level_unlock(5)), 0);
  EXPECT_EQ(value(disk, keys::Points), 100);

  frames(2);  // the result screen starts, pays and moves on a level
  ASSERT_EQ(engine->scene_name(), scenes::FailComplete);
  ASSERT_TRUE(store->flush());
  disk = on_disk(file());
  EXPECT_EQ(value(disk, keys::level_unlock(5)), 1);
  EXPECT_GT(value(disk, keys::Points), 100);
  EXPECT_EQ(value(disk, keys::Level), 6);
}

TEST_F(SavingTest, AQuitOrFocusLossBetweenTheUnlockAndTheRewardKeepsTheWholeWin) {
  win_level_5_up_to_the_unlock();
  ASSERT_TRUE(finish_saving(*engine, *store));
  const PrefsMap disk = on_disk(file());
  EXPECT_EQ(value(disk, keys::level_unlock(5)), 1);
  EXPECT_GT(value(disk, keys::Points), 100);
  EXPECT_EQ(value(disk, keys::Level), 6);
  EXPECT_FALSE(store->group_open());
}

TEST_F(SavingTest, AFailedSaveIsToldOnScreenOncePerRunOfFailures) {
  auto ops = std::make_shared<CountingOps>();
  use_ops(ops);
  SaveNotice notice;
  FrameDrawList canvas;
  struct Step {
    bool fail;
    double now;
    bool shown;
    int times;
  } steps[] = {
      {false, 0, false, 0}, {true, 1, true, 1}, {true, 2, true, 1},  {true, 20, false, 1},
      {false, 21, false, 1}, {true, 22, true, 2}, {true, 31, false, 2},
  };
  int n = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.now);
    ops->fail_open = s.fail;
    store->set_int(keys::Points, ++n);
    EXPECT_EQ(store->flush(), !s.fail);
    notice.update(*store, s.now);
    EXPECT_EQ(notice.shown(s.now), s.shown);
    EXPECT_EQ(notice.times_shown(), s.times);
  }
  notice.update(*store, 22);
  canvas.canvas.clear();
  notice.append_canvas(canvas, 1280, 720, 22.5);
  ASSERT_FALSE(canvas.canvas.empty());
  EXPECT_NE(notice.text().find("Progress could not be saved"), std::string::npos);
}

}  // namespace
}  // namespace busline::testing
