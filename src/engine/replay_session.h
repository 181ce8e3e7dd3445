#pragma once
// Recording a run into a Replay, and playing one back through the same frames. Both sit on the
// engine as its EngineTap; what the game adds (which scenes to record, its process-wide flags,
// what a finished run is worth) comes through ReplayHooks.
#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/replay.h"

namespace busline {

class Vehicle;

struct ReplayHooks {
  /// Whether a run of the scene just built is recorded.
  std::function<bool(const Scene&)> records;
  /// Names of the process-wide flags set now, and setting exactly those (the rest cleared).
  std::function<std::vector<std::string>()> set_flags;
  std::function<void(const std::vector<std::string>&)> restore_flags;
  /// A recording starts: the game fills in the level and seed.
  std::function<void(Replay&)> begin;
  /// The run's scene has ended and the next one started: the game fills in the outcome and
  /// stars. Also called on the player after the last frame, so both fill it the same way.
  std::function<void(Replay&)> end;
  /// A recording is complete (outcome known); the game keeps it.
  std::function<void(Replay&&)> keep;
};

/// The bus a replay drives: the first shown and enabled Vehicle in scene order.
Vehicle* replay_vehicle(const Scene& scene);
/// CRC-32 of a scene file (remembered while its size and time stay the same); 0 when unreadable.
uint32_t scene_fingerprint(const std::filesystem::path& file);

class ReplayRecorder : public EngineTap {
 public:
  ReplayRecorder(Engine& engine, ReplayHooks hooks, std::string game_version);
  ~ReplayRecorder() override;
  ReplayRecorder(const ReplayRecorder&) = delete;
  ReplayRecorder& operator=(const ReplayRecorder&) = delete;

  void scene_built(bool starts_now) override;
  void frame_begin(double real_seconds) override;
  void after_input() override;
  void frame_end() override;
  void button_pressed(Button& button, int phase) override;

  bool recording() const { return state_ != State::idle; }
  /// Bytes the frames take so far.
  size_t frame_bytes() const { return encoder_.bytes().size(); }
  /// Why the last run was not kept ("" when it was, or none ended yet).
  const std::string& dropped() const { return dropped_; }

 private:
  enum class State { idle, recording, closing };
  void drop(std::string why);

  Engine& engine_;
  ReplayHooks hooks_;
  std::string version_;
  State state_ = State::idle;
  Replay replay_;
  ReplayEncoder encoder_;
  ReplayFrame frame_{};
  ReplayFrame last_{};  ///< the frame recorded before this one
  std::vector<ReplayPress> presses_;  ///< this frame's, so far
  std::string dropped_;
};

class ReplayPlayer : public EngineTap {
 public:
  ReplayPlayer(Engine& engine, const Replay& replay, ReplayHooks hooks);
  ~ReplayPlayer() override;
  ReplayPlayer(const ReplayPlayer&) = delete;
  ReplayPlayer& operator=(const ReplayPlayer&) = delete;

  /// Puts `store`, the flags and the clocks where the recording started and builds its scene;
  /// false with a reason (the scene file changed since, or it did not load).
  bool begin(PrefsStore& store, std::string* error);
  /// Runs the next recorded frame; false once every frame has run.
  bool step();
  size_t frame_index() const { return next_; }
  size_t frame_count() const { return replay_.frames.size(); }
  bool done() const { return next_ >= replay_.frames.size(); }
  /// Length of recorded frame `i`, s (0 past the end).
  double frame_seconds(size_t i) const {
    return i < replay_.frames.size() ? replay_.frames[i].dt_units * kReplayTimeUnit : 0;
  }
  /// What differs between the recorded result and this playback's, one line each (empty: the same).
  std::vector<std::string> differences(const PrefsStore& store);

  /// Whether the recorded view key ("c") is given back (off while a viewer picks the camera).
  bool recorded_view = true;

  void frame_begin(double real_seconds) override;
  void after_pointer() override;
  void after_input() override;
  void frame_end() override;

 private:
  void press_due(ReplayPress::Phase phase);

  Engine& engine_;
  const Replay& replay_;
  ReplayHooks hooks_;
  size_t next_ = 0;          ///< the frame to run next
  size_t press_at_ = 0;      ///< first press of the frame being run
  bool position_known_ = false;
  float position_[3] = {0, 0, 0};
  std::vector<std::string> notes_;  ///< divergences seen while playing
};

}  // namespace busline
