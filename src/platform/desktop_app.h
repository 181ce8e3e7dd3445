#pragma once
// The desktop game: a window, the GL renderer and the mixer around the engine. Each frame polls
// the window, hands its input to the engine, runs the engine's frame (which draws through the
// render hook) and shows it.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/input.h"

namespace busline {

class PrefsStore;
class Scene;
class Vehicle;
struct WindowInput;

struct DesktopOptions {
  std::filesystem::path scene_dir;   ///< folder of the scene files
  std::vector<std::string> catalogue;  ///< scene names in catalogue order
  std::string scene;           ///< first scene
  long long frames = -1;       ///< quit after this many frames; set, every frame lasts 1/60 s (repeatable screenshots)
  std::string screenshot;      ///< PNG of the last frame (with `frames`)
  bool mute = false;           ///< open no audio device
  bool hidden = false;         ///< never show the window
  bool vsync = true;
  /// Frames a second at most when vsync does not hold the rate (0: no cap).
  double max_fps = 60;
  int width = 1280;            ///< initial window size, screen coordinates
  int height = 720;
};

struct DesktopStats {
  long long frames = 0;        ///< frames run
  double seconds = 0;          ///< wall-clock seconds of the frame loop
  double fps() const { return seconds > 0 ? static_cast<double>(frames) / seconds : 0; }
};

/// The engine's view of one poll of the window: held keys by name, pointer, touches, gamepad, size.
void fill_input(const WindowInput& window, InputState& out);
/// The bus whose engine is heard: the driven one, else a shown one held at a stop (it idles); null
/// when no bus is shown.
const Vehicle* driven_vehicle(const Scene& scene);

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
};

/// Draws `scene` once into a hidden window of `width` × `height` pixels and writes it as a PNG
/// (headless runs asked for a screenshot); false with `error` filled when that failed.
bool screenshot_scene(const Scene& scene, const std::string& path, int width, int height, std::string* error);

}  // namespace busline
