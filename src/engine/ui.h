#pragma once
// The 2D canvas: panels, texts and buttons laid out against a 1280×720 reference
// screen and scaled to the window. The platform draws it; hit testing lives here
// so headless runs and the window press buttons the same way.
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/type_builder.h"

namespace busline {

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;  ///< pixels, origin top-left
  bool contains(float px, float py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

/// Root of a 2D overlay. Canvases draw in `sort_order`, then scene order.
class Canvas : public Component {
 public:
  int32_t sort_order = 0;
  float reference_width = 1280;  ///< px
  float reference_height = 720;  ///< px
};

/// Placement of a 2D element inside its parent's rectangle.
class UiRect : public Component {
 public:
  Vec3 anchor{0.5f, 0.5f, 0};  ///< x, y as 0..1 of the parent rectangle (y down)
  Vec3 pivot{0.5f, 0.5f, 0};   ///< which point of the element sits on the anchor
  Vec3 offset{};               ///< reference px from the anchor
  Vec3 size{100, 40, 0};       ///< reference px
  bool stretch = false;        ///< fill the parent rectangle (size and offset ignored)
};

/// A second place for an element on a touch-first screen (a phone): fingers need targets of 44
/// points, and what only a desktop has (window size, vertical sync, driving keys) is hidden there.
/// Offset and size keep the element's own unless given.
class PhoneLayout : public Component {
 public:
  bool hidden = false;
  Vec3 offset{kKeep, kKeep, 0};  ///< reference px from the anchor
  Vec3 size{kKeep, kKeep, 0};    ///< reference px
  void awake() override;

 private:
  static constexpr float kKeep = -1e30f;
};

/// A filled rectangle; a panel takes the touches that land on it.
class Image : public Component {
 public:
  Color color{0, 0, 0, 0.6f};
  bool raycast_target = true;  ///< swallows touches beneath it
  float corner_radius = 0;     ///< reference px
};

class Text : public Component {
 public:
  std::string text;
  float font_size = 28;  ///< reference px
  Color color{1, 1, 1, 1};
  std::string align = "center";  ///< left, center or right
  bool bold = false;
};

/// A button bound to a handler of a component in the scene.
class Button : public Component {
 public:
  bool interactable = true;
  ObjRef target;            ///< object carrying the handler's component
  std::string component;    ///< its type name
  std::string handler;      ///< handler name
  std::string argument;     ///< text passed to a handler that takes one
  Color color{0.15f, 0.45f, 0.85f, 1};

  /// Delivers one press if the button is shown and interactable; true if it acted.
  bool press();
  /// Escape / B presses this button when it can be reached (a "cancel" flag in the scene file).
  bool cancel = false;
  /// Holds the keyboard and gamepad focus (drawn with a ring); set by ui_focus only.
  bool focused = false;
  /// Real seconds until which the pressed look is drawn.
  double pressed_until = -1;
};

/// Screen rectangle of a 2D element for a window of `width` × `height` pixels.
Rect ui_rect(const GameObject& object, float width, float height);
/// Scale from reference pixels to window pixels for the canvas above `object`.
float ui_scale(const GameObject& object, float width, float height);

/// Every shown 2D element in draw order.
std::vector<GameObject*> ui_draw_order(const Scene& scene);

struct UiHit {
  GameObject* element = nullptr;  ///< topmost element under the point (nullptr: none)
  Button* button = nullptr;       ///< set when that element is an interactable button
};
/// What a touch at (x, y) lands on: the topmost shown element that takes touches.
UiHit ui_hit_test(const Scene& scene, float x, float y, float width, float height);
/// What a fingertip at (x, y) presses: the button under it, else the nearest button whose area,
/// grown to at least 2 × `reach` each way about its centre, holds the point, and which nothing
/// covers there nor at its centre. Small buttons so stay easy to hit without growing on screen.
UiHit ui_touch_test(const Scene& scene, float x, float y, float width, float height, float reach);

}  // namespace busline
