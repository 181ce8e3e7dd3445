#pragma once
// Watching a replay in the window: a second engine of its own plays the recorded frames on a
// scratch save while the game waits where it was (the result screen). The viewer pauses (P or
// space), plays at 1x, 2x or 4x (1, 2, 4), starts over (R), switches the camera (C: chase, seat,
// above; O: a free orbit that the arrows turn) and leaves with Escape, or at the end.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/replay.h"
#include "engine/replay_session.h"

namespace busline {

class PrefsStore;
struct WindowInput;

struct WatchPlan {
  Replay replay;
  ReplayHooks hooks;
  /// Puts the game's process-wide state (flags, the run's score) back once the watching ends.
  std::function<void()> restore;
};

class ReplayWatch {
 public:
  ReplayWatch(WatchPlan plan, EngineServices services, std::filesystem::path scene_dir, std::vector<std::string> catalogue);
  ~ReplayWatch();
  ReplayWatch(const ReplayWatch&) = delete;
  ReplayWatch& operator=(const ReplayWatch&) = delete;

  /// One display frame of `real_seconds`: the viewer's keys, then as many recorded frames as the
  /// speed asks, drawn once. False when the viewer is done (the last frame, or Escape).
  bool frame(double real_seconds, const WindowInput& in);
  Engine& engine() { return *engine_; }
  /// What the screen says over the replay ("REPLAY 2x  ...").
  std::string status() const;
  /// Why the replay could not start ("" when it runs).
  const std::string& error() const { return error_; }

 private:
  void restart();
  void draw();

  WatchPlan plan_;
  EngineServices services_;
  std::function<void(Scene&)> draw_;
  std::filesystem::path scene_dir_;
  std::vector<std::string> catalogue_;
  std::filesystem::path scratch_;
  std::unique_ptr<PrefsStore> store_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<ReplayPlayer> player_;
  bool drawing_ = false;   ///< the engine's frame draws (the last one of a display frame)
  double speed_ = 1;
  double owed_ = 0;        ///< seconds of replay the display has run ahead of the frames played
  bool paused_ = false;
  bool orbit_ = false;
  float orbit_yaw_ = 0, orbit_pitch_ = 0.35f;  ///< radians
  double ended_for_ = 0;   ///< seconds the last frame has been on show
  std::string error_;
};

}  // namespace busline
