#pragma once
// A replay: what a run of one scene was given, frame by frame (the frame's length, the driven
// bus's pedals and wheel as its physics steps took them, the buttons pressed and the few keys
// that do more than drive), with the state it started from and the result it reached. Runs are
// deterministic, so feeding the same frames to the same game reproduces the run bit for bit.
//
// File format 1 (all numbers little-endian; "varint" is LEB128, "zigzag" maps signed to varint):
//   "BUSLINE REPLAY\n"                      magic, 15 bytes
//   u16 format                              1
//   str game version, u32 scene fingerprint (CRC-32 of the scene file), str scene, u32 seed
//   u16 level, u8 starts at load, f64 time, f64 real time, f64 step accumulator, f64 time scale,
//   i64 frame                               the engine's clocks when the scene was built
//   varint n, n × (str key, zigzag value)   saved keys at the start
//   varint n, n × str                       process-wide flags set at the start
//   u8 outcome, u8 stars, f32 × 3 final bus position, u8 position known
//   varint n, n × (str key, zigzag value)   saved keys at the end
//   varint frame count, varint n, n bytes   the frames (ReplayEncoder): a byte 1xxxxxxx is a run of
//                                           1..128 frames like the one before; else bits 0-1 say how
//                                           its length changed (same, +1, -1, a zigzag difference
//                                           follows), bit 2 a pedal byte and zigzag differences
//                                           follow, bit 3 a key byte, bit 4 the presses
//   u32 CRC-32 of every byte above
// Strings are a varint length and the bytes. A reader accepts exactly this and nothing else.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/physics.h"

namespace busline {

/// The bits of `from` read as a `To` of the same size (std::bit_cast, which the browser build's
/// standard library lacks).
template <class To, class From>
To bits_as(const From& from) {
  static_assert(sizeof(To) == sizeof(From));
  To to;
  std::memcpy(&to, &from, sizeof to);
  return to;
}

/// Frame lengths are whole multiples of this (1/60 s is 64 of them), so a recorded frame length
/// is exact and the window's frames can be played back as they were.
constexpr double kReplayTimeUnit = 1.0 / 3840;
/// Pedals and wheel reach the physics in steps of this (drive_input_quantized), so a recording
/// holds small whole numbers and plays back the very same forces.
constexpr float kDriveInputSteps = 4096;
/// A replay file larger than this is refused unread (a 10-minute level takes well under 200 KB).
constexpr std::size_t kMaxReplayFileBytes = 256 * 1024;
/// The recorder gives up on a run whose frames outgrow this (the file stays under the limit).
constexpr std::size_t kMaxReplayFrameBytes = kMaxReplayFileBytes - 16 * 1024;
/// The file format this game writes and reads.
constexpr uint16_t kReplayFormat = 1;

/// Real frame lengths as whole kReplayTimeUnit, carrying what each rounding left over, so the
/// game clock keeps to the real one.
class FrameUnits {
 public:
  uint32_t units(double seconds);

 private:
  double carry_ = 0;  ///< seconds
};

/// `input` with throttle, brake and steering on the kDriveInputSteps grid, as physics takes it.
DriveInput drive_input_quantized(const DriveInput& input);

/// A button press delivered from outside the game's own logic: by a finger or the menu keys,
/// between frames (a script), or by the frame's input hook (the autopilot).
struct ReplayPress {
  enum Phase : uint8_t { between_frames = 0, pointer = 1, input_hook = 2 };
  uint32_t button = 0;  ///< position among the scene's Button components, in scene order
  Phase phase = between_frames;
  bool operator==(const ReplayPress&) const = default;
};

struct ReplayFrame {
  uint32_t dt_units = 64;  ///< frame length in kReplayTimeUnit
  bool driving = false;    ///< a bus took pedals and wheel this frame
  int16_t throttle = 0, brake = 0, steer = 0;  ///< in 1/kDriveInputSteps
  bool handbrake = false;
  bool focus_lost = false;  ///< the window lost the input focus (a level pauses)
  bool key_view = false;    ///< "c" held: the next camera view
  bool key_horn = false;    ///< "h" held
  uint32_t presses = 0;     ///< how many of the replay's presses belong to this frame
  bool operator==(const ReplayFrame&) const = default;
};

/// Appends frames as bytes: a run of unchanged frames is one byte, and a change costs the
/// difference from the frame before, usually a byte or two.
class ReplayEncoder {
 public:
  /// `presses` holds `frame.presses` entries (may be null when there are none).
  void add(const ReplayFrame& frame, const ReplayPress* presses);
  /// Writes the run of unchanged frames held back so far; call before reading the bytes.
  void finish() { flush_run(); }
  const std::string& bytes() const { return bytes_; }
  uint32_t frames() const { return frames_; }
  void clear();

 private:
  void flush_run();
  std::string bytes_;
  ReplayFrame last_{};
  uint32_t frames_ = 0;
  uint32_t run_ = 0;  ///< unchanged frames not written yet
};

/// Decodes what ReplayEncoder wrote; false with a reason when the bytes are not that.
bool decode_replay_frames(std::string_view bytes, uint32_t frame_count, std::vector<ReplayFrame>& frames,
                          std::vector<ReplayPress>& presses, std::string* error);

struct Replay {
  std::string game_version;
  uint32_t fingerprint = 0;  ///< CRC-32 of the scene file it was recorded on
  std::string scene;         ///< the scene the run played ("gameplay")
  uint32_t seed = 0;
  uint16_t level = 0;
  bool starts_at_load = false;  ///< the scene's starts ran inside its load, before any frame
  double time = 0, real_time = 0, step_accumulator = 0, time_scale = 1;
  int64_t frame = 0;
  std::vector<std::pair<std::string, int32_t>> start_keys;
  std::vector<std::string> start_flags;
  enum Outcome : uint8_t { unfinished = 0, completed = 1, failed = 2 } outcome = unfinished;
  uint8_t stars = 0;
  float final_position[3] = {0, 0, 0};
  bool position_known = false;
  std::vector<std::pair<std::string, int32_t>> end_keys;
  std::vector<ReplayFrame> frames;
  std::vector<ReplayPress> presses;  ///< every frame's presses, in order

  /// Game seconds the recorded frames last.
  double seconds() const;
};

/// The file bytes of `replay` (its frames encoded afresh).
std::string serialize_replay(const Replay& replay);
/// The replay in `bytes`, or nullopt with a one-line reason. `game_version` is this game's:
/// a replay of another version is refused, since it would play a different run.
std::optional<Replay> parse_replay(std::string_view bytes, std::string_view game_version, std::string* error);

/// Reads and parses a replay file (a regular file of at most kMaxReplayFileBytes); nullopt with
/// a reason naming the file.
std::optional<Replay> load_replay_file(const std::string& path, std::string_view game_version, std::string* error);
/// Writes `replay` the way progress is saved: a temporary file of its own, synced, renamed over
/// `path`, the folder synced. Creates the folder. False with a reason.
bool save_replay_file(const std::string& path, const Replay& replay, std::string* error);

}  // namespace busline
