/*
 * Records a run of a scene frame by frame and plays such a recording back through the same engine.
 * The recorder and the player each install themselves as the engine's single tap and work from its
 * callbacks. While recording, a scene build takes the starting snapshot, the frame callbacks
 * collect length, input and presses, and the end of a frame encodes them; the next scene's build
 * begins the closing step that hands the result over. Playback needs begin() first, then step()
 * until it returns false, then differences(). Buttons and the bus are found by scene order on both
 * sides, so a recording holds no pointers.
 */
#include "engine/replay_session.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <map>

#include "engine/file_ops.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/prefs_store.h"
#include "engine/sequence.h"
#include "engine/ui.h"

namespace busline {

namespace {

// Expects a value already on the grid, so rounding only picks the whole number: 0.5 becomes 2048.
// An int16_t holds values below 8 in magnitude.
int16_t to_steps(float v) { return static_cast<int16_t>(std::lround(v * kDriveInputSteps)); }

/// Position of `button` among the scene's buttons, in scene order; -1 when it is not one of them.
long button_index(const Scene& scene, const Button& button) {
  // The index is a plain count over the traversal that button_at repeats, so the two must visit
  // the same components in the same order.
  long i = 0, found = -1;
  scene.for_each_component<Button>([&](const Button* b) {
    if (b == &button) found = i;
    ++i;
  });
  return found;
}

// The inverse of button_index; null when the scene has too few buttons, which playback reports as
// a press that failed.
Button* button_at(const Scene& scene, uint32_t index) {
  Button* found = nullptr;
  uint32_t i = 0;
  scene.for_each_component<Button>([&](Button* b) {
    if (i++ == index) found = b;
  });
  return found;
}

std::string keys_text(const std::vector<std::pair<std::string, int32_t>>& keys, const std::string& key) {
  for (const auto& [k, v] : keys)
    if (k == key) return std::to_string(v);
  // Text that no number can produce, so a missing key and a key holding 0 compare as different.
  return "(none)";
}

std::string position_text(const float* p) {
  char buf[96];
  // Nine significant digits tell any two different finite floats apart, so positions that differ
  // in the last bit also print differently.
  std::snprintf(buf, sizeof buf, "(%.9g, %.9g, %.9g)", p[0], p[1], p[2]);
  return buf;
}

}  // namespace

Vehicle* replay_vehicle(const Scene& scene) {
  Vehicle* found = nullptr;
  scene.for_each_component<Vehicle>([&](Vehicle* v) {
    if (!found && v->is_active_and_enabled()) found = v;
  });
  return found;
}

uint32_t scene_fingerprint(const std::filesystem::path& file) {
  struct Known {
    off_t size = -1;
    long long mtime_ns = 0;
    uint32_t crc = 0;
  };
  static std::map<std::string, Known> known;
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return 0;
  const long long mtime = static_cast<long long>(st.st_mtim.tv_sec) * 1'000'000'000LL + st.st_mtim.tv_nsec;
  // A new entry has size -1, which no real file matches, so the first call reads the file.
  Known& k = known[file.string()];
  if (k.size == st.st_size && k.mtime_ns == mtime) return k.crc;
  std::string bytes;
  // On a failed read the entry keeps its old size and time, so the next call tries again instead
  // of returning a remembered 0.
  if (read_regular_file(file, bytes, 64u << 20, false) != 0) return 0;
  k = {st.st_size, mtime, prefs_checksum(bytes)};
  return k.crc;
}

// ---------------------------------------------------------------- recording

ReplayRecorder::ReplayRecorder(Engine& engine, ReplayHooks hooks, std::string game_version)
    : engine_(engine), hooks_(std::move(hooks)), version_(std::move(game_version)) {
  engine_.set_tap(this);
}

ReplayRecorder::~ReplayRecorder() {
  // Another tap may have been installed since; that one must stay.
  if (engine_.tap() == this) engine_.set_tap(nullptr);
}

void ReplayRecorder::drop(std::string why) {
  // Tested before the state is reset below, so only a run in progress is logged.
  if (state_ != State::idle && !why.empty()) log_info("replay not kept: " + why);
  dropped_ = std::move(why);
  state_ = State::idle;
  encoder_.clear();
  presses_.clear();
}

void ReplayRecorder::scene_built(bool starts_now) {
  // The run's scene has gone: one more frame lets the next scene start (the result screen pays).
  if (state_ == State::recording) state_ = State::closing;
  else if (state_ == State::closing) drop("the scene after the run changed at once");
  const Scene& scene = engine_.scene();
  if (!hooks_.records || !hooks_.records(scene)) return;
  // Reached only in the closing state: the scene that followed the run is itself one to record,
  // and there is a single replay_ to hold both.
  if (state_ != State::idle) drop("the level started again");
  replay_ = Replay();
  replay_.game_version = version_;
  replay_.scene = scene.name();
  replay_.fingerprint = scene_fingerprint(engine_.scene_file(scene.name()));
  replay_.starts_at_load = starts_now;
  const Time& t = engine_.time();
  replay_.time = t.time;
  replay_.real_time = t.real_time;
  replay_.step_accumulator = t.fixed_accumulator;
  replay_.time_scale = t.time_scale;
  replay_.frame = t.frame;
  if (PrefsStore* store = engine_.services().prefs)
    for (const auto& [k, v] : store->values()) replay_.start_keys.emplace_back(k, v);
  if (hooks_.set_flags) replay_.start_flags = hooks_.set_flags();
  if (hooks_.begin) hooks_.begin(replay_);
  encoder_.clear();
  frame_ = last_ = {};
  presses_.clear();
  dropped_.clear();
  state_ = State::recording;
}

void ReplayRecorder::frame_begin(double real_seconds) {
  if (state_ == State::idle) return;
  const double units = std::nearbyint(real_seconds / kReplayTimeUnit);
  // The comparison is exact because playback passes this same product to the engine; 64 units give
  // 1/60 s. Written as a negation, the range test also rejects NaN. The upper limit is about 17
  // seconds.
  if (!(units >= 0 && units <= 65535) || units * kReplayTimeUnit != real_seconds) {
    drop("a frame length that is not a whole number of replay time units");
    return;
  }
  // presses_ is left alone here: presses made between frames have already been collected and
  // belong to the frame now starting.
  frame_ = {};
  frame_.dt_units = static_cast<uint32_t>(units);
}

void ReplayRecorder::button_pressed(Button& button, int phase) {
  if (state_ == State::idle || phase < 0 || phase > ReplayPress::input_hook) return;
  // Looked up at the moment of the press, since the position refers to the scene as it stands now.
  const long i = button_index(engine_.scene(), button);
  if (i < 0) return;
  presses_.push_back({static_cast<uint32_t>(i), static_cast<ReplayPress::Phase>(phase)});
}

void ReplayRecorder::after_input() {
  if (state_ == State::idle) return;
  const InputState& in = engine_.input();
  frame_.focus_lost = in.focus_lost;
  frame_.key_view = in.key("c");
  frame_.key_horn = in.key("h");
  if (Vehicle* v = replay_vehicle(engine_.scene())) {
    // Takes the quantized input, the values physics works with, so the whole steps stored below
    // lose nothing.
    const DriveInput d = drive_input_quantized(v->input);
    frame_.driving = true;
    frame_.throttle = to_steps(d.throttle);
    frame_.brake = to_steps(d.brake);
    frame_.steer = to_steps(d.steer);
    frame_.handbrake = d.handbrake;
  }
}

void ReplayRecorder::frame_end() {
  if (state_ == State::idle) return;
  frame_.presses = static_cast<uint32_t>(presses_.size());
  // Pedals and wheel only matter to a physics step: a frame without one (a fast display's frame
  // between two steps) keeps the values before, which costs nothing to write.
  if (engine_.steps_this_frame() == 0) {
    frame_.throttle = last_.throttle;
    frame_.brake = last_.brake;
    frame_.steer = last_.steer;
    frame_.handbrake = last_.handbrake;
  }
  last_ = frame_;
  // The encoder reads exactly frame_.presses entries from this array, so the count is set before
  // the call and the array cleared after it.
  encoder_.add(frame_, presses_.data());
  presses_.clear();
  // The limit is 240 KiB, which leaves 16 KiB of the file limit for the header, keys and flags.
  if (encoder_.bytes().size() > kMaxReplayFrameBytes) {
    drop("the run is too long to keep");
    return;
  }
  if (state_ == State::recording) {
    if (Vehicle* v = replay_vehicle(engine_.scene())) {
      // Overwritten every frame while recording and left alone once closing, so the last value is
      // the run's final position.
      const Vec3 p = v->game_object().position();
      replay_.final_position[0] = p.x;
      replay_.final_position[1] = p.y;
      replay_.final_position[2] = p.z;
      replay_.position_known = true;
    }
    return;
  }
  // Closing: the next scene has had its first frame.
  encoder_.finish();
  std::string why;
  // Decoding fills replay_.frames and replay_.presses and at the same time proves that the encoded
  // bytes can be read back.
  if (!decode_replay_frames(encoder_.bytes(), encoder_.frames(), replay_.frames, replay_.presses, &why)) {
    drop("it did not read back: " + why);
    return;
  }
  if (PrefsStore* store = engine_.services().prefs)
    for (const auto& [k, v] : store->values()) replay_.end_keys.emplace_back(k, v);
  if (hooks_.end) hooks_.end(replay_);
  // Idle is set before the hook runs, so recording() is already false inside keep. Moving replay_
  // out comes last; the next recorded scene assigns a fresh one.
  state_ = State::idle;
  encoder_.clear();
  if (hooks_.keep) hooks_.keep(std::move(replay_));
}

// ---------------------------------------------------------------- playing back

ReplayPlayer::ReplayPlayer(Engine& engine, const Replay& replay, ReplayHooks hooks)
    : engine_(engine), replay_(replay), hooks_(std::move(hooks)) {
  // The replay is held by reference and must outlive this player.
  engine_.set_tap(this);
}

ReplayPlayer::~ReplayPlayer() {
  if (engine_.tap() == this) engine_.set_tap(nullptr);
}

bool ReplayPlayer::begin(PrefsStore& store, std::string* error) {
  const uint32_t now = scene_fingerprint(engine_.scene_file(replay_.scene));
  // Checked before anything is changed, so a refusal leaves the store, the flags and the clocks as
  // they were.
  if (now != replay_.fingerprint) {
    if (error)
      *error = "it was recorded on other level data (" + engine_.scene_file(replay_.scene).filename().string() +
               " has changed since), so it would play a different run";
    return false;
  }
  for (const auto& [k, v] : replay_.start_keys) store.set_int(k, v);
  if (hooks_.restore_flags) hooks_.restore_flags(replay_.start_flags);
  // The clocks are set before the scene is built, so code that runs during the build reads the
  // recorded time. The sequence clock holds its own copy and is set to match.
  Time& t = engine_.time();
  t.time = replay_.time;
  t.real_time = replay_.real_time;
  t.fixed_accumulator = replay_.step_accumulator;
  t.time_scale = replay_.time_scale;
  t.frame = replay_.frame;
  SequenceClock& clock = sequence_clock();
  clock.game_time = t.time;
  clock.real_time = t.real_time;
  clock.frame = t.frame;
  next_ = press_at_ = 0;
  notes_.clear();
  position_known_ = false;
  // The scene is built the way it was when recorded, which decides whether its starts run inside
  // the load.
  const bool built = replay_.starts_at_load ? engine_.load_now(replay_.scene) : engine_.build_now(replay_.scene);
  if (!built) {
    if (error) *error = "its scene \"" + replay_.scene + "\" did not load";
    return false;
  }
  return true;
}

bool ReplayPlayer::step() {
  if (done()) return false;
  // The engine calls back into this tap during the frame, and those callbacks read next_ and
  // press_at_, so both advance only afterwards. With press counts 2, 0, 1 the frames begin at
  // presses 0, 2 and 2.
  engine_.frame(replay_.frames[next_].dt_units * kReplayTimeUnit);
  press_at_ += replay_.frames[next_].presses;
  ++next_;
  return true;
}

void ReplayPlayer::press_due(ReplayPress::Phase phase) {
  const ReplayFrame& f = replay_.frames[next_];
  // Runs once for each phase of a frame and delivers only the presses of that phase, in recorded
  // order. A press that fails is noted and playback goes on.
  for (uint32_t i = 0; i < f.presses; ++i) {
    const ReplayPress& p = replay_.presses[press_at_ + i];
    if (p.phase != phase) continue;
    Button* b = button_at(engine_.scene(), p.button);
    if (!b || !b->press())
      notes_.push_back("frame " + std::to_string(next_ + 1) + ": button " + std::to_string(p.button) +
                       (b ? " (" + b->game_object().path() + ")" : std::string()) + " could not be pressed");
  }
}

void ReplayPlayer::frame_begin(double) {
  if (done()) return;
  // Only the recording drives: what the window delivers now is left out.
  const ReplayFrame& f = replay_.frames[next_];
  InputState& in = engine_.input();
  in.keys_held.clear();
  if (f.key_view && recorded_view) in.keys_held.insert("c");
  if (f.key_horn) in.keys_held.insert("h");
  in.key_pressed.clear();
  in.pointer_down = in.pointer_pressed = in.pointer_released = false;
  in.touches.clear();
  in.nav.clear();
  in.gamepad_steer = in.gamepad_throttle = in.gamepad_brake = 0;
  in.focus_lost = f.focus_lost;
  in.navigating = false;
  // Comes after the live input is cleared, and stands in for presses that were made before the
  // frame began.
  press_due(ReplayPress::between_frames);
}

void ReplayPlayer::after_pointer() {
  if (!done()) press_due(ReplayPress::pointer);
}

void ReplayPlayer::after_input() {
  if (done()) return;
  // Presses go before the bus is looked up, since a press may change which one is active.
  press_due(ReplayPress::input_hook);
  const ReplayFrame& f = replay_.frames[next_];
  Vehicle* v = replay_vehicle(engine_.scene());
  // A bus on one side only means the runs have diverged; it is noted and no input is written.
  if (f.driving != (v != nullptr)) {
    notes_.push_back("frame " + std::to_string(next_ + 1) + (f.driving ? ": no bus to drive" : ": a bus drives that did not"));
    return;
  }
  if (!v) return;
  v->autopilot = true;  // the recording holds the pedals and wheel
  // Dividing by a power of two is exact: 2048 steps give back 0.5.
  v->input.throttle = static_cast<float>(f.throttle) / kDriveInputSteps;
  v->input.brake = static_cast<float>(f.brake) / kDriveInputSteps;
  v->input.steer = static_cast<float>(f.steer) / kDriveInputSteps;
  v->input.handbrake = f.handbrake;
}

void ReplayPlayer::frame_end() {
  // Once another scene has taken over, the position stays at the last one seen in the recorded
  // scene, as it does in the recorder.
  if (done() || engine_.scene().name() != replay_.scene) return;
  if (Vehicle* v = replay_vehicle(engine_.scene())) {
    const Vec3 p = v->game_object().position();
    position_[0] = p.x;
    position_[1] = p.y;
    position_[2] = p.z;
    position_known_ = true;
  }
}

std::vector<std::string> ReplayPlayer::differences(const PrefsStore& store) {
  std::vector<std::string> out = notes_;
  if (!done()) out.push_back("only " + std::to_string(next_) + " of " + std::to_string(frame_count()) + " frames ran");
  // Starts from defaults, so without an end hook it compares as unfinished with 0 stars.
  Replay now;
  if (hooks_.end) hooks_.end(now);
  if (now.outcome != replay_.outcome)
    out.push_back("outcome " + std::to_string(now.outcome) + ", recorded " + std::to_string(replay_.outcome));
  if (now.stars != replay_.stars)
    out.push_back("stars " + std::to_string(now.stars) + ", recorded " + std::to_string(replay_.stars));
  std::vector<std::pair<std::string, int32_t>> keys;
  for (const auto& [k, v] : store.values()) keys.emplace_back(k, v);
  if (keys != replay_.end_keys) {
    // Joins the key names of both sides, sorted and without duplicates, so a key present on only
    // one side is reported too.
    std::map<std::string, int> names;
    for (const auto& kv : keys) names[kv.first] = 1;
    for (const auto& kv : replay_.end_keys) names[kv.first] = 1;
    for (const auto& [k, _] : names) {
      const std::string a = keys_text(keys, k), b = keys_text(replay_.end_keys, k);
      if (a != b) out.push_back("saved key \"" + k + "\" " + a + ", recorded " + b);
    }
  }
  // Compares bits, not values: 0 and -0 count as different, identical NaNs as the same. Two
  // unknown positions match.
  const bool same_position = position_known_ == replay_.position_known &&
                             (!position_known_ || (bits_as<uint32_t>(position_[0]) == bits_as<uint32_t>(replay_.final_position[0]) &&
                                                   bits_as<uint32_t>(position_[1]) == bits_as<uint32_t>(replay_.final_position[1]) &&
                                                   bits_as<uint32_t>(position_[2]) == bits_as<uint32_t>(replay_.final_position[2])));
  if (!same_position)
    out.push_back("bus ended at " + (position_known_ ? position_text(position_) : std::string("(unknown)")) +
                  ", recorded " + (replay_.position_known ? position_text(replay_.final_position) : std::string("(unknown)")));
  return out;
}

}  // namespace busline
