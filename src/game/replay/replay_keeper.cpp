/*
 * Supplies the hooks through which a replay recorder or player reads and sets the game's state.
 * begin clears the last replay and stamps the level and seed, end fills in the outcome and stars,
 * and keep writes the run to disk if it beats the stored one, then holds it in memory. The stars,
 * last replay and watch request are process-wide, so they outlive a scene.
 */
#include "game/replay/replay_keeper.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "engine/log.h"
#include "engine/scene.h"
#include "game/level/level_controller.h"
#include "game/menus/level_selection.h"
#include "game/progress/process_flags.h"
#include "game/progress/saved_keys.h"
#include "game/progress/scene_names.h"
#include "game/score/comfort_rules.h"

namespace busline {

namespace {
int& run_stars() {
  static int stars = 0;
  return stars;
}

std::optional<Replay>& last() {
  static std::optional<Replay> replay;
  return replay;
}

/// The level a driving scene builds: the chosen level's flag (as its set-up reads it).
int chosen_level() {
  // The lowest flag set wins. 0 means none is set, and keep writes no file for that level number.
  for (int n = 1; n <= 40; ++n)
    if (*LevelSelection::level_flag(n)) return n;
  return 0;
}

}  // namespace

std::string game_version() { return BUSLINE_VERSION; }

std::filesystem::path best_replay_path(const std::filesystem::path& data_dir, int level) {
  char name[32];
  std::snprintf(name, sizeof name, "level_%02d.replay", level);
  return data_dir / "replays" / name;
}

// Three stars in 90 s beat two stars in 60 s, as time only settles equal stars. A full tie returns
// false, so the kept run stays.
bool better_run(const Replay& candidate, const Replay& kept) {
  if (candidate.outcome != Replay::completed) return false;
  if (kept.outcome != Replay::completed) return true;
  if (candidate.stars != kept.stars) return candidate.stars > kept.stars;
  return candidate.seconds() < kept.seconds();
}

namespace {
bool g_watch_requested = false;
}  // namespace

// With no replay in memory this also drops a request made earlier.
void request_watch() { g_watch_requested = last().has_value(); }
bool take_watch_request() { return std::exchange(g_watch_requested, false); }

// The returned function holds pointers to the flags themselves with copies of their values, so the
// flags must still exist when it is called. The last replay and the watch request are not among
// what it restores.
std::function<void()> keep_game_state() {
  std::vector<std::pair<bool*, bool>> flags;
  for (const std::string& name : ProcessFlags::names())
    if (bool* f = ProcessFlags::find(name)) flags.emplace_back(f, *f);
  const ComfortTally tally = current_comfort();
  const ComfortPeaks peaks = current_peaks();
  const int stars = run_stars();
  return [flags, tally, peaks, stars] {
    for (const auto& [f, v] : flags) *f = v;
    current_comfort() = tally;
    current_peaks() = peaks;
    run_stars() = stars;
  };
}

int stars_of_this_run() { return run_stars(); }
void set_stars_of_this_run(int stars) { run_stars() = stars; }

const std::optional<Replay>& last_replay() { return last(); }
void set_last_replay(std::optional<Replay> replay) { last() = std::move(replay); }

ReplayHooks game_replay_hooks(const std::filesystem::path& data_dir) {
  ReplayHooks h;
  h.records = [](const Scene& scene) { return scene.name() == scenes::Gameplay; };
  h.set_flags = [] {
    std::vector<std::string> set;
    for (const std::string& name : ProcessFlags::names())
      if (bool* f = ProcessFlags::find(name); f && *f) set.push_back(name);
    return set;
  };
  h.restore_flags = [](const std::vector<std::string>& set) {
    // Clearing everything first turns off flags that are not in the list; names no longer known
    // are skipped.
    ProcessFlags::reset_all();
    for (const std::string& name : set)
      if (bool* f = ProcessFlags::find(name)) *f = true;
  };
  h.begin = [](Replay& r) {
    // A new run: the result screen's WATCH REPLAY waits for this one, never shows the one before.
    set_last_replay(std::nullopt);
    r.level = static_cast<uint16_t>(chosen_level());
    r.seed = r.level;  // the level's own randomness (particles, traffic) follows from its number
  };
  h.end = [](Replay& r) {
    // complete is tested first, so a run with both flags set counts as completed.
    r.outcome = LevelController::complete ? Replay::completed : LevelController::fail ? Replay::failed : Replay::unfinished;
    // Clamped before narrowing: -1 would otherwise become 255.
    r.stars = static_cast<uint8_t>(std::clamp(stars_of_this_run(), 0, 3));
  };
  // data_dir is captured by copy because the hook is called after this function has returned.
  h.keep = [data_dir](Replay&& r) {
    if (!data_dir.empty() && r.outcome == Replay::completed && r.level >= 1 && r.level <= 40) {
      const std::filesystem::path path = best_replay_path(data_dir, r.level);
      std::string why;
      auto kept = load_replay_file(path.string(), game_version(), &why);
      // A stored replay that does not load is replaced by this run without comparing.
      if (!kept || better_run(r, *kept)) {
        if (!save_replay_file(path.string(), r, &why)) log_warn("replay not saved: " + why);
      }
    }
    // Comes last because it moves r away, and runs whether or not a file was written.
    set_last_replay(std::move(r));
  };
  return h;
}

}  // namespace busline
