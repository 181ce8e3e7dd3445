#pragma once
// What the game adds to the engine's replays: a run of the driving scene is recorded from its
// load to the result screen; the best completed run of each level is kept in the data folder as
// replays/level_NN.replay, and the last run stays in memory for the result screen to show.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "engine/replay.h"
#include "engine/replay_session.h"

namespace busline {

/// The game's answers for a recorder or player. `data_dir` empty: nothing is written to disk.
ReplayHooks game_replay_hooks(const std::filesystem::path& data_dir);

/// data_dir/replays/level_NN.replay
std::filesystem::path best_replay_path(const std::filesystem::path& data_dir, int level);

/// Whether `candidate` is a better run to keep than `kept`: more stars, else sooner done.
bool better_run(const Replay& candidate, const Replay& kept);

/// The run played last in this process (the result screen's WATCH REPLAY), if one was recorded.
const std::optional<Replay>& last_replay();
void set_last_replay(std::optional<Replay> replay);

/// The result screen's WATCH REPLAY asks for the last run to be played in the window; the window
/// takes the request (once).
void request_watch();
bool take_watch_request();
/// Keeps the game's process-wide state (flags, the run's score) and returns what puts it back:
/// watching a replay plays the level again in an engine of its own.
std::function<void()> keep_game_state();

/// Stars the level in play earned (0 until it is won); its score sets them, a replay reads them.
int stars_of_this_run();
void set_stars_of_this_run(int stars);

/// This game's version, as replays name it.
std::string game_version();

}  // namespace busline
