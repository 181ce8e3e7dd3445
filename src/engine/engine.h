#pragma once
// Runs frames of the loaded scene in the fixed order the game relies on:
// pending awakes and starts → input and button presses → fixed steps (physics,
// fixed_update, trigger call-ins) → update → delayed calls and sequences →
// late_update → render → end of frame (destroys, then a pending scene load).
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ads.h"
#include "engine/audio.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/render_poses.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/url_opener.h"

namespace busline {

class PrefsStore;
class Button;

/// Watches (or feeds) the frames of an engine: the replay recorder and player. Each call comes at
/// a fixed point of the frame, so what is recorded there can be given back at the same point.
class EngineTap {
 public:
  virtual ~EngineTap() = default;
  /// A scene was built; its starts run next (`starts_now`: inside the load, before any frame).
  virtual void scene_built(bool starts_now) { (void)starts_now; }
  /// Top of a frame, before its clocks move.
  virtual void frame_begin(double real_seconds) { (void)real_seconds; }
  /// After the pointer and menu keys were delivered.
  virtual void after_pointer() {}
  /// After the frame's input hook (the autopilot), just before the physics steps.
  virtual void after_input() {}
  /// After drawing, before the end of frame (destroys, a pending scene load).
  virtual void frame_end() {}
  /// A button acted on a press that came from outside the game's logic (see Engine::press_phase).
  virtual void button_pressed(Button& button, int phase) { (void)button; (void)phase; }
};

struct EngineServices {
  PrefsStore* prefs = nullptr;
  AdService* ads = nullptr;
  UrlOpener* urls = nullptr;
  AudioBackend* audio = nullptr;  ///< nullptr: silent
  /// Makes the physics world of each new scene; unset: none (bodies never move).
  std::function<std::unique_ptr<PhysicsWorld>(Scene&)> make_physics;
  /// Draws the scene; unset in headless runs.
  std::function<void(Scene&)> render;
};

class Engine {
 public:
  Engine(EngineServices services, std::filesystem::path scene_dir, std::vector<std::string> catalogue);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  /// The engine running now (the game's free functions go through it).
  static Engine& current();
  static bool has_current();

  /// Loads a scene at once (start-up, tests); false with the problems logged when it is refused.
  bool load_now(std::string_view name);
  /// Builds a scene from JSON text at once, for tests with inline fixtures.
  bool load_text(std::string_view label, std::string_view json);
  /// Requests a load at the end of the current frame.
  void request_load(std::string_view name);
  void request_reload(int catalogue_index);
  void request_quit() { quit_requested_ = true; }
  bool quit_requested() const { return quit_requested_; }
  /// Problems of the last refused load (empty when it loaded).
  const std::vector<std::string>& load_errors() const { return load_errors_; }
  bool any_load_failed() const { return any_load_failed_; }

  /// Runs one frame that lasted `real_seconds`.
  void frame(double real_seconds = 1.0 / 60);
  /// Set by a browser page, which must return to the browser to show anything: a frame then leaves
  /// the load it requested for run_pending_load(), so a notice can be drawn before the load blocks
  /// the page. No other frame runs in between. Off (everywhere else): the frame's end loads.
  bool defer_loads = false;
  /// The scene a deferred load will build; null when none waits.
  const std::string* waiting_load() const { return pending_load_ ? &*pending_load_ : nullptr; }
  /// Builds the waiting scene now; nothing when none waits.
  void run_pending_load();
  /// Runs frames of 1/60 s until `game_seconds` have passed.
  void run_for(double game_seconds);

  Scene& scene() { return *scene_; }
  Time& time() { return time_; }
  InputState& input() { return input_; }
  const std::string& scene_name() const;
  int scene_index() const { return scene_index_; }
  int catalogue_index(std::string_view name) const;
  const std::vector<std::string>& catalogue() const { return catalogue_; }
  std::filesystem::path scene_file(std::string_view name) const;
  EngineServices& services() { return services_; }
  /// Where moving bodies are drawn this frame (kept only while there is a render hook).
  RenderPoses& render_poses() { return render_poses_; }
  /// Whether this frame's drawing blends bodies between physics steps.
  bool interpolating() const { return services_.render && render_poses_.enabled; }

  /// Called after the input phase of each frame (autopilot, scripted input).
  std::function<void()> on_input;

  /// The recorder or player watching the frames (nullptr: none).
  EngineTap* tap() const { return tap_; }
  void set_tap(EngineTap* tap) { tap_ = tap; }
  /// Where a button press now comes from: 0 between frames (a script), 1 the pointer and menu
  /// keys, 2 the input hook, -1 the game's own logic (which a replay reproduces by itself).
  int press_phase() const { return press_phase_; }
  /// Physics steps the frame under way has run so far (all of them by the end of the frame).
  int steps_this_frame() const { return steps_this_frame_; }
  /// Builds a scene without running its starts (they run in the next frame, as after a
  /// requested load); false when it is refused.
  bool build_now(std::string_view name);

 private:
  bool build(std::string_view name, std::optional<std::string_view> text, int index);
  void deliver_pointer();

  EngineServices services_;
  std::filesystem::path scene_dir_;
  std::vector<std::string> catalogue_;
  std::unique_ptr<Scene> scene_;
  int scene_index_ = -1;
  Time time_;
  InputState input_;
  std::optional<std::string> pending_load_;
  bool quit_requested_ = false;
  bool any_load_failed_ = false;
  std::vector<std::string> load_errors_;
  std::vector<TriggerContact> contacts_;
  RenderPoses render_poses_;
  EngineTap* tap_ = nullptr;
  int press_phase_ = 0;
  bool keys_drove_ = false;  // last frame's keys_drive(): the focus ring leaves when the keys take the bus
  int steps_this_frame_ = 0;
};

// What the game calls; each goes to the current engine.
void load_scene(std::string_view name);
void reload_scene(int catalogue_index);
int current_scene_index();
void quit_game();
PrefsStore& prefs();
AdService& ads();
UrlOpener& urls();
AudioBackend* audio();
double delta_time();
double game_time();
double real_time();
void set_time_scale(double scale);
double time_scale();
const InputState& input();

}  // namespace busline
