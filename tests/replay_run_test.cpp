// Replays of real runs: a scripted run of level 1 is kept beside its save and `busline --replay`
// plays it back to the very same saved keys and bus position; a changed run is told as diverging,
// a bad file as refused; and the shipped replays of each mode's first level still reproduce
// (re-record them with scripts/record_replays after a change that alters the runs).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "engine/replay.h"
#include "game/replay/replay_keeper.h"
#include "test_support.h"

namespace busline::testing {
namespace {

namespace fs = std::filesystem;

struct ProgramRun {
  int exit_code = -1;
  std::string output;
};

ProgramRun run(const std::string& args) {
  ProgramRun r;
  FILE* p = popen((std::string(BUSLINE_BINARY) + " " + args + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[512];
  while (fgets(buf, sizeof buf, p)) r.output += buf;
  const int status = pclose(p);
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

/// A player's run of level 1: a few seconds of keys, then the autopilot to the finish.
constexpr const char* kScript =
    "set flag modeselection.m1 true\n"
    "set flag levelselection.lvl1 true\n"
    "set key level 1\n"
    "set key Points 250\n"
    "load gameplay\n"
    "frames 2\n"
    "hold up 2.5\n"
    "hold right 0.4\n"
    "hold left 0.4\n"
    "hold space 0.5\n"
    "drive\n"
    "expect scene failcomplete\n"
    "frames 3\n";

TEST(ReplayRun, AScriptedRunPlaysBackToTheSameKeysAndBusPositionAndAChangedOneDiverges) {
  TempDir dir;
  const fs::path script = dir.path() / "run.txt";
  std::ofstream(script) << kScript;
  const fs::path data = dir.path() / "data";
  const ProgramRun played = run("--headless --script " + script.string() + " --data-dir " + data.string());
  ASSERT_EQ(played.exit_code, 0) << played.output;
  const fs::path kept = best_replay_path(data, 1);
  ASSERT_TRUE(fs::exists(kept));
  EXPECT_LT(fs::file_size(kept), 64u * 1024);

  const ProgramRun same = run("--headless --replay " + kept.string());
  EXPECT_EQ(same.exit_code, 0) << same.output;
  EXPECT_NE(same.output.find("level 1 completed"), std::string::npos) << same.output;
  EXPECT_NE(same.output.find("the same result"), std::string::npos) << same.output;

  // The recording ends with the save the run left (the win, its reward, the next level).
  std::string why;
  auto replay = load_replay_file(kept.string(), game_version(), &why);
  ASSERT_TRUE(replay) << why;
  PrefsStore save(data / "prefs.txt");
  for (const auto& [key, value] : replay->end_keys) EXPECT_EQ(save.get_int(key), value) << key;
  EXPECT_EQ(save.get_int("l1"), 1);

  // A second of full lock where the bus is under way half-way through plays a different run.
  int turned = 0;
  for (size_t i = replay->frames.size() / 2; i < replay->frames.size() && turned < 60; ++i)
    if (replay->frames[i].driving && replay->frames[i].throttle > 0) {
      replay->frames[i].steer = 4096;
      ++turned;
    }
  ASSERT_EQ(turned, 60);
  const fs::path changed = dir.path() / "changed.replay";
  ASSERT_TRUE(save_replay_file(changed.string(), *replay, &why)) << why;
  const ProgramRun diverged = run("--headless --replay " + changed.string());
  EXPECT_EQ(diverged.exit_code, 1) << diverged.output;
  EXPECT_NE(diverged.output.find("DIVERGES"), std::string::npos) << diverged.output;

  // A damaged file is refused, not played.
  std::string bytes = serialize_replay(*replay);
  bytes[bytes.size() / 3] ^= 1;
  const fs::path damaged = dir.path() / "damaged.replay";
  std::ofstream(damaged, std::ios::binary) << bytes;
  const ProgramRun refused = run("--headless --replay " + damaged.string());
  EXPECT_EQ(refused.exit_code, 6) << refused.output;
  EXPECT_NE(refused.output.find("replay refused: " + damaged.string() + ": it is damaged"), std::string::npos) << refused.output;
}

TEST(ReplayRun, TheShippedRunsOfEachModesFirstLevelStillReproduce) {
  // Recorded by scripts/record_replays (the autopilot); a change that alters how a level plays
  // (physics, the level's record, the game's version) is re-recorded there.
  int seen = 0;
  for (int level : {1, 11, 21, 31}) {
    const fs::path file = best_replay_path(BUSLINE_TEST_DIR, level);
    SCOPED_TRACE(file.string());
    if (!fs::exists(file)) continue;
    ++seen;
    const ProgramRun r = run("--headless --replay " + file.string());
    EXPECT_EQ(r.exit_code, 0) << r.output << "\n(if the change is meant to alter this level's run: scripts/record_replays)";
  }
  EXPECT_EQ(seen, 4);
}

}  // namespace
}  // namespace busline::testing
