#pragma once
// The desktop window: an SDL2 window with an OpenGL context, and its input gathered per frame
// into plain data the engine's input layer reads.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace busline {

enum class Key : uint8_t { left, right, up, down, w, a, s, d, space, escape, f11, enter, c, h };
inline constexpr int kKeyCount = 14;
const char* key_name(Key k);

enum class TouchPhase : uint8_t {
  began,       ///< Finger went down this frame.
  moved,       ///< Still down and moved this frame.
  stationary,  ///< Still down, not moved.
  ended,       ///< Lifted this frame; gone next frame.
};

struct WindowTouch {
  int64_t id = 0;   ///< Stable while the finger stays down.
  float x = 0;      ///< Window pixels from the left.
  float y = 0;      ///< Window pixels from the top.
  TouchPhase phase = TouchPhase::began;
};

struct GamepadState {
  bool connected = false;
  float left_x = 0;         ///< Left stick, -1 (left) .. 1 (right), no dead zone applied.
  float left_y = 0;         ///< Left stick, -1 (up) .. 1 (down).
  float left_trigger = 0;   ///< 0 .. 1.
  float right_trigger = 0;  ///< 0 .. 1.
  bool a = false;           ///< Held.
  bool b = false;           ///< Held.
  bool a_pressed = false;   ///< Went down this frame.
  bool b_pressed = false;   ///< Went down this frame.
  bool up_pressed = false;     ///< D-pad (or a firm push of the left stick), went down this frame.
  bool down_pressed = false;
  bool left_pressed = false;
  bool right_pressed = false;
  bool start_pressed = false;  ///< Start (menu) button, went down this frame.
};

/// Input as of the end of one poll_events call. "This frame" flags cover the events of that poll.
struct WindowInput {
  std::array<bool, kKeyCount> keys_held{};
  std::array<bool, kKeyCount> keys_pressed{};   ///< Went down this frame (key repeats excluded).
  std::array<bool, kKeyCount> keys_released{};  ///< Went up this frame.
  /// Every key held, by its lower-case SDL name ("up", "w", "left shift", "enter"), for rebound controls.
  std::vector<std::string> named_keys_held;
  std::string named_key_pressed;  ///< The last key that went down this frame, by the same name ("" none).
  float pointer_x = 0;  ///< Mouse, window pixels from the left.
  float pointer_y = 0;  ///< Mouse, window pixels from the top.
  bool pointer_down = false;      ///< Left button held.
  bool pointer_pressed = false;   ///< Left button went down this frame.
  bool pointer_released = false;  ///< Left button went up this frame (may be with pressed: a quick click).
  /// Every finger down this frame or lifted this frame. Touches are reported only here, never
  /// also as pointer events.
  std::vector<WindowTouch> touches;
  GamepadState gamepad;
  bool focus_lost = false;      ///< The window lost input focus this frame.
  bool focus_gained = false;    ///< The window gained input focus this frame.
  bool quit_requested = false;  ///< Close button or the system asked us to quit; stays set.
  bool resized = false;         ///< Drawable size changed this frame.
  bool exposed = false;         ///< Some of the window was uncovered: what it shows must be drawn again.
  int width = 0;                ///< Drawable width, pixels.
  int height = 0;               ///< Drawable height, pixels.
  float pixel_density = 1;      ///< Drawable pixels a point (a CSS pixel in a browser).
  int display_width = 0;        ///< Usable size of the window's display, screen coordinates (0: unknown).
  int display_height = 0;
  bool fullscreen_toggled = false;  ///< F11 went down: the player asks for the other mode.
  bool volumes_toggled = false;     ///< F3 went down: show or hide the collider volumes.

  bool held(Key k) const { return keys_held[static_cast<size_t>(k)]; }
  bool pressed(Key k) const { return keys_pressed[static_cast<size_t>(k)]; }
  bool released(Key k) const { return keys_released[static_cast<size_t>(k)]; }
};

struct WindowOptions {
  int width = 1280;             ///< Initial size, screen coordinates.
  int height = 720;             ///< Initial size, screen coordinates.
  std::string title = "Busline";
  bool vsync = true;
  bool fullscreen = false;      ///< Desktop-size fullscreen.
  bool hidden = false;          ///< Never shown (off-screen rendering, screenshots).
};

class SdlWindow {
 public:
  /// Opens the window and makes its GL context current; null (and `error` filled) on failure.
  static std::unique_ptr<SdlWindow> create(const WindowOptions& options, std::string* error = nullptr);
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  /// True when a video display can be opened (DISPLAY or WAYLAND_DISPLAY set and SDL video starts).
  static bool has_display();

  /// Drains pending events into `input` (clearing its per-frame flags first). F11 toggles fullscreen.
  void poll_events(WindowInput& input);
  void swap();
  void set_vsync(bool on);
  void set_fullscreen(bool on);
  bool fullscreen() const;
  /// Window size in screen coordinates when not full screen; recentres the window.
  void set_size(int width, int height);
  /// Drawable size in pixels.
  int width() const;
  int height() const;
  /// Human-readable GL version and renderer, for the log.
  std::string gl_description() const;

  /// The back buffer as RGBA rows, top row first. Call after rendering and before swap().
  std::vector<uint8_t> read_pixels_rgba() const;
  /// Writes the back buffer as a PNG; false on failure.
  bool save_png(const std::string& path) const;

 private:
  SdlWindow() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

/// Writes RGBA pixels (top row first) as a PNG; false on failure.
bool write_png_rgba(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace busline
