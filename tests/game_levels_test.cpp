// The whole game, level by level: from a fresh save the autopilot drives each of the forty
// levels to the result screen on the real physics without hitting anything, and the save shows
// the win.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "engine/prefs_store.h"
#include "game/game_setup.h"
#include "game/progress/saved_keys.h"
#include "test_support.h"

namespace busline {
namespace {

/// The reward of every level, as the result screen's scene file lists it (index = level).
std::vector<int> total_points() {
  std::ifstream in(scene_directory() / "failcomplete.json");
  nlohmann::json scene = nlohmann::json::parse(in);
  std::vector<int> points;
  auto visit = [&](auto&& self, const nlohmann::json& o) -> void {
    for (const auto& c : o.value("components", nlohmann::json::array()))
      if (c.value("type", "") == "failcomplete" && c.contains("TOTAL_POINTS"))
        points = c["TOTAL_POINTS"].get<std::vector<int>>();
    for (const auto& child : o.value("children", nlohmann::json::array())) self(self, child);
  };
  for (const auto& o : scene["objects"]) visit(visit, o);
  return points;
}

struct LevelRun {
  int exit_code = -1;
  std::string output;
};

/// Runs `busline --autopilot LEVEL` on its own fresh save folder.
LevelRun drive(int level, const std::filesystem::path& data) {
  std::string cmd = std::string(BUSLINE_BINARY) + " --autopilot " + std::to_string(level) + " --data-dir " +
                    data.string() + " 2>&1";
  LevelRun r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[512];
  while (fgets(buf, sizeof buf, p)) r.output += buf;
  int status = pclose(p);
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

double seconds_in(const std::string& out) {
  auto at = out.find(" in ");
  return at == std::string::npos ? -1 : std::atof(out.c_str() + at + 4);
}

TEST(GameLevels, EveryLevelIsCompletedByTheAutopilotFromAFreshSave) {
  const std::vector<int> reward = total_points();
  ASSERT_GT(reward.size(), 40u) << "failcomplete.json lists no reward for every level";
  testing::TempDir dir;
  constexpr int kLevels = 40;
  // Child processes, a few at a time: each level is its own headless run of the game.
  const unsigned parallel = std::max(2u, std::min(4u, std::thread::hardware_concurrency()));
  std::vector<LevelRun> runs(kLevels + 1);
  for (int first = 1; first <= kLevels; first += static_cast<int>(parallel)) {
    std::vector<std::future<LevelRun>> batch;
    for (int n = first; n < first + static_cast<int>(parallel) && n <= kLevels; ++n)
      batch.push_back(std::async(std::launch::async, drive, n, dir.path() / std::to_string(n)));
    for (size_t i = 0; i < batch.size(); ++i) runs[static_cast<size_t>(first) + i] = batch[i].get();
  }

  std::string table = "level  simulated s\n";
  for (int n = 1; n <= kLevels; ++n) {
    SCOPED_TRACE("level " + std::to_string(n) + ": " + runs[n].output);
    EXPECT_EQ(runs[n].exit_code, 0);
    PrefsStore save(dir.path() / std::to_string(n) / "prefs.txt");
    EXPECT_EQ(save.get_int(keys::level_unlock(n)), 1);
    // Careful driving earns every star, saved with the win.
    EXPECT_EQ(save.get_int(keys::level_stars(n)), 3);
    EXPECT_EQ(save.get_int(keys::Points), reward[static_cast<size_t>(n)]);
    EXPECT_EQ(save.get_int(keys::Level), n + 1);
    // Driven with care through a solid world: nothing hit, no wheel over a kerb.
    EXPECT_NE(runs[n].output.find("driving score: collisions 0, kerb hits 0,"), std::string::npos);
    char line[64];
    std::snprintf(line, sizeof line, "%5d  %8.1f\n", n, seconds_in(runs[n].output));
    table += line;
  }
  std::printf("%s", table.c_str());
}

// The articulated bus, longest and heaviest of all, once stopped for good against a post on bends
// of levels 17 and 40, swung its nose into oncoming traffic on the S-bends of 7 and 27 and ran a
// red light in 15, braking like a lighter bus; it now finishes them as carefully as the city bus.
TEST(GameLevels, TheLongestBusFinishesTheLevelsWhereItOnceStuckOnABend) {
  testing::TempDir dir;
  constexpr int kArticulated = 2;  // "Bus_No" of the articulated bus (assets/buses.json)
  const int levels[] = {7, 15, 17, 27, 40};
  std::vector<std::future<LevelRun>> runs;
  for (int n : levels) {
    const std::filesystem::path data = dir.path() / std::to_string(n);
    {
      PrefsStore save(data / "prefs.txt");
      save.set_int(keys::BusNo, kArticulated);
      ASSERT_TRUE(save.flush());
    }
    runs.push_back(std::async(std::launch::async, drive, n, data));
  }
  for (size_t i = 0; i < runs.size(); ++i) {
    LevelRun r = runs[i].get();
    SCOPED_TRACE("level " + std::to_string(levels[i]) + ": " + r.output);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.output.find("driving score: collisions 0, kerb hits 0, red lights 0,"), std::string::npos);
  }
}

}  // namespace
}  // namespace busline
