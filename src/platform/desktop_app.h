#pragma once
// The desktop game: a window, the GL renderer and the mixer around the engine. Each frame polls
// the window, hands its input to the engine, runs the engine's frame (which draws through the
// render hook) and shows it.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "engine/input.h"
#include "platform/replay_watch.h"

namespace busline {

class Engine;
class EngineTap;
class PrefsStore;
class SettingsStore;
class Scene;
class Vehicle;
struct FrameDrawList;
struct WindowInput;

struct DesktopOptions {
  std::filesystem::path scene_dir;   ///< folder of the scene files
  std::vector<std::string> catalogue;  ///< scene names in catalogue order
  std::string scene;           ///< first scene
  long long frames = -1;       ///< quit after this many frames; set, every frame lasts 1/60 s (repeatable screenshots)
  std::string screenshot;      ///< PNG of the last frame (with `frames`)
  bool mute = false;           ///< open no audio device
  bool hidden = false;         ///< never show the window
  bool vsync = true;           ///< false: never wait for the display (--no-vsync), whatever the settings say
  bool fullscreen = false;     ///< open full screen
  bool show_volumes = false;   ///< draw the collider volumes from the start (F3 toggles them)
  /// Frames a second at most when vsync does not hold the rate (0: no cap).
  double max_fps = 60;
  int width = 1280;            ///< initial window size, screen coordinates
  int height = 720;
  /// Scenes the menus' tune plays in (it fades out elsewhere).
  std::vector<std::string> music_scenes;
  /// Scenes that play the tune once their own jingle is over (the result screen).
  std::vector<std::string> music_after_jingle;
  /// Called before each frame (the window autopilot); false ends the run.
  std::function<bool(Engine&)> before_frame;
  /// Makes what watches the engine's frames (the replay recorder), once the engine exists; it is
  /// dropped before the engine.
  std::function<std::unique_ptr<EngineTap>(Engine&)> make_tap;
  /// Asked each frame whether a replay is to be watched (the result screen's WATCH REPLAY); it
  /// then plays in the window until the viewer leaves, and the game goes on where it was.
  std::function<std::optional<WatchPlan>()> take_watch;
  /// The run ends when the first watched replay does (`busline --replay FILE` in the window).
  bool quit_after_watch = false;
  /// Writes a line for every frame to this file (`--frame-trace`; frame_trace.h); empty: none.
  std::string frame_trace;
};

struct DesktopStats {
  long long frames = 0;        ///< frames run
  long long drawn_frames = 0;  ///< frames whose picture was drawn (an unchanged one is not drawn again)
  int drawn_width = 0;         ///< pixels of the last drawn picture, as the window's drawable was then
  int drawn_height = 0;
  double seconds = 0;          ///< wall-clock seconds of the frame loop
  double fps() const { return seconds > 0 ? static_cast<double>(frames) / seconds : 0; }
  std::vector<float> frame_seconds;  ///< wall-clock time of each frame, after the first
  std::chrono::steady_clock::time_point first_shown{};  ///< when the first frame was on screen
  /// Frame rate of the slowest frame and of the median one; 0 without frames.
  double min_fps() const;
  double median_fps() const;
  /// Frames a second over the slowest run of consecutive frames that lasts one second (the whole
  /// run when shorter), after the first kStartUpSeconds: what a player sees as a slow patch, not
  /// one late frame.
  double slowest_second_fps() const;
  static constexpr double kStartUpSeconds = 2;
};

/// The engine's view of one poll of the window: held keys by name, pointer, touches, gamepad, size,
/// and menu navigation (`driving`: the arrows, Enter and the pad's A and B drive the bus instead).
void fill_input(const WindowInput& window, InputState& out, bool driving = false);
/// The line over a replay being watched, at the top of the window.
void append_watch_status(FrameDrawList& out, const std::string& text, float width, float height);
/// The bus whose engine is heard: the driven one, else a shown one held at a stop (it idles); null
/// when no bus is shown.
const Vehicle* heard_vehicle(const Scene& scene);

class DesktopApp {
 public:
  DesktopApp(PrefsStore& prefs, DesktopOptions options);
  /// Runs until the window closes, the game quits or `frames` have run; the process exit code.
  int run();
  const DesktopStats& stats() const { return stats_; }

 private:
  PrefsStore& prefs_;
  DesktopOptions options_;
  DesktopStats stats_;
  int exit_code_ = 0;  ///< set when the run ends for a reason of its own (a refused replay)
};

/// The end of a run's saving: a win half-way to its result screen (its unlock waits for the
/// reward, see PrefsStore::begin_group) is given the frames it needs to finish, then everything is
/// flushed. False when the flush failed (the store's last_error says why).
bool finish_saving(Engine& engine, PrefsStore& store);

/// A message box for the player where no window is open yet (second instance); stderr has the
/// same text, so a failure to show it is ignored.
void show_error_box(const std::string& title, const std::string& text);

/// The on-screen word that progress could not be saved: shown for a few seconds when saving
/// starts to fail, once for each run of failures (a success in between makes the next failure news).
class SaveNotice {
 public:
  static constexpr double kSeconds = 8;  ///< how long the notice stays up, real seconds
  /// Call once a frame with the real clock; a failed settings save is told the same way.
  void update(const PrefsStore& store, double now, const SettingsStore* settings = nullptr);
  bool shown(double now) const { return now < until_; }
  const std::string& text() const { return text_; }
  /// Times the notice has been put up.
  int times_shown() const { return times_shown_; }
  /// Adds the notice's panel to a frame's canvas of `width` × `height` pixels.
  void append_canvas(FrameDrawList& out, float width, float height, double now) const;

 private:
  bool told_ = false;  ///< the current run of failures has been told
  double until_ = -1;
  int times_shown_ = 0;
  std::string text_;
};

/// Draws `scene` once into a hidden window of `width` × `height` pixels and writes it as a PNG
/// (headless runs asked for a screenshot); false with `error` filled when that failed.
bool screenshot_scene(const Scene& scene, const std::string& path, int width, int height, std::string* error);

}  // namespace busline
