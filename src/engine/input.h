#pragma once
// Input as the platform delivers it each frame. Headless runs leave it empty.
#include <set>
#include <string>
#include <vector>

#include "engine/math.h"

namespace busline {

struct TouchPoint {
  int id = 0;
  float x = 0, y = 0;  ///< window pixels, origin top-left
  enum Phase { began, moved, stationary, ended } phase = began;
};

/// Menu navigation without a pointer: arrows or D-pad, Enter or A, Escape, B or Start.
enum class NavAction { up, down, left, right, press, back };

struct InputState {
  int screen_width = 1280, screen_height = 720;  ///< pixels
  /// Room the display leaves a window, in screen coordinates (0: not known, as headless).
  int display_width = 0, display_height = 0;
  std::set<std::string> keys_held;  ///< "up", "down", "left", "right", "w", "a", "s", "d", "space", "escape", ...
  float pointer_x = 0, pointer_y = 0;  ///< window pixels
  bool pointer_down = false;
  bool pointer_pressed = false;   ///< went down this frame
  bool pointer_released = false;  ///< went up this frame
  std::vector<TouchPoint> touches;
  /// How far from a button a fingertip still reaches it, window pixels: half of the 44 points a
  /// touch target needs, at the screen's pixel density. A touch landing on no button goes to the
  /// nearest one it reaches; a mouse click must land on the button itself.
  float touch_reach = kTouchReachPoints;
  static constexpr float kTouchReachPoints = 22;
  /// The screen is played by touch first (a phone or tablet): screens take their phone layout.
  bool touch_first = false;
  float gamepad_steer = 0;     ///< -1..1
  float gamepad_throttle = 0;  ///< 0..1
  float gamepad_brake = 0;     ///< 0..1
  bool focus_lost = false;     ///< the window lost input focus this frame
  std::vector<NavAction> nav;  ///< navigation presses of this frame, in order
  std::string key_pressed;     ///< the last key that went down this frame, by name ("" none)
  /// The player moves through menus with keys or a pad (since their last navigation press, until
  /// a pointer or touch press): every screen then shows a focus from its first frame.
  bool navigating = false;
  bool key(const std::string& k) const { return keys_held.count(k) != 0; }
};

}  // namespace busline
