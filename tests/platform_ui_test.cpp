// Canvas touches: which element a tap lands on, and that the engine's frame presses exactly that
// button; and the window's input as the engine reads it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/type_builder.h"
#include "engine/ui.h"
#include "platform/desktop_app.h"
#include "platform/sdl_window.h"
#include "test_support.h"

namespace busline::testing {
namespace {

/// Records which buttons pressed it.
class PressLog : public Component {
 public:
  // Static because the component is created from JSON and the tests hold no pointer to it. The
  // list outlives a scene and a test, so it has to be cleared before each measurement.
  static inline std::vector<std::string> presses;
  void hit(std::string which) { presses.push_back(std::move(which)); }
};

}  // namespace
}  // namespace busline::testing

using busline::testing::PressLog;
// The JSON scenes refer to these names: PressLog as "type" and "component", hit as "handler".
// Renaming one side alone breaks the link. A button's "argument" arrives as the parameter of hit.
BUSLINE_COMPONENT(PressLog) { t.handler("hit", &PressLog::hit); }

namespace busline::testing {
namespace {

// A 1280×720 window, so reference pixels are window pixels. Later siblings draw on top.
const char* kCanvas = R"({"objects": [
  {"name": "Log", "components": [{"type": "PressLog"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "A", "components": [{"type": "UiRect", "anchor": [0, 0], "pivot": [0, 0], "offset": [100, 100], "size": [200, 100]},
      {"type": "Button", "target": "/Log", "component": "PressLog", "handler": "hit", "argument": "A"}],
      "children": [{"name": "Label", "components": [{"type": "UiRect", "stretch": true}, {"type": "Text", "text": "A"}]}]},
    {"name": "B", "components": [{"type": "UiRect", "anchor": [0, 0], "pivot": [0, 0], "offset": [200, 100], "size": [200, 100]},
      {"type": "Button", "target": "/Log", "component": "PressLog", "handler": "hit", "argument": "B"}]},
    {"name": "C", "components": [{"type": "UiRect", "anchor": [0, 0], "pivot": [0, 0], "offset": [500, 100], "size": [200, 100]},
      {"type": "Button", "target": "/Log", "component": "PressLog", "handler": "hit", "argument": "C"}]},
    {"name": "Hidden", "active": false, "components": [{"type": "UiRect", "anchor": [0, 0], "pivot": [0, 0], "offset": [500, 100], "size": [200, 100]},
      {"type": "Button", "target": "/Log", "component": "PressLog", "handler": "hit", "argument": "Hidden"}]},
    {"name": "D", "components": [{"type": "UiRect", "anchor": [0, 0], "pivot": [0, 0], "offset": [100, 300], "size": [200, 100]},
      {"type": "Button", "target": "/Log", "component": "PressLog", "handler": "hit", "argument": "D"}]},
    {"name": "Off", "components": [{"type": "UiRect", "anchor": [0, 0], "pivot": [0, 0], "offset": [100, 300], "size": [200, 100]},
      {"type": "Button", "interactable": false, "target": "/Log", "component": "PressLog", "handler": "hit", "argument": "Off"}]},
    {"name": "E", "components": [{"type": "UiRect", "anchor": [0, 0], "pivot": [0, 0], "offset": [600, 350], "size": [100, 100]},
      {"type": "Button", "target": "/Log", "component": "PressLog", "handler": "hit", "argument": "E"}]},
    {"name": "F", "components": [{"type": "UiRect", "anchor": [0, 0], "pivot": [0, 0], "offset": [900, 350], "size": [100, 100]},
      {"type": "Button", "target": "/Log", "component": "PressLog", "handler": "hit", "argument": "F"}]},
    {"name": "Glass", "components": [{"type": "UiRect", "anchor": [0, 0], "pivot": [0, 0], "offset": [850, 300], "size": [200, 200]},
      {"type": "Image", "raycast_target": false}]}
  ]},
  {"name": "Overlay", "components": [{"type": "Canvas", "sort_order": 5}], "children": [
    {"name": "Panel", "components": [{"type": "UiRect", "anchor": [0, 0], "pivot": [0, 0], "offset": [550, 300], "size": [250, 200]},
      {"type": "Image", "color": [0, 0, 0, 0.7]}]}
  ]}
]})";

// One tap and its outcome, in pixels of a 1280×720 window. element and pressed are separate
// because something can take the touch and still press nothing, as Off and Panel do.
struct TapCase {
  float x, y;
  const char* element;  // topmost element that takes the touch ("" none)
  const char* pressed;  // argument of the button pressed ("" none)
  const char* why;
};

// Two tests share this table, one asking the hit test directly and one going through engine
// frames. The points follow from offset and size in kCanvas: A spans x 100 to 300 and B 200 to
// 400, so x = 250 lies in both and the later sibling B wins. At x = 400 B has ended, because the
// right edge is excluded, and C starts at 500. (650, 400) is inside E, but also inside Panel,
// which spans x 550 to 800 and y 300 to 500 on the canvas with sort_order 5.
const TapCase kTaps[] = {
    {150, 150, "/Canvas/A", "A", "a button alone"},
    {150, 120, "/Canvas/A", "A", "a label inside a button does not take the touch"},
    {250, 150, "/Canvas/B", "B", "of two overlapping buttons the later one is on top"},
    {600, 150, "/Canvas/C", "C", "a hidden button is ignored"},
    {150, 350, "/Canvas/Off", "", "a non-interactable button on top blocks the one beneath"},
    {650, 400, "/Overlay/Panel", "", "a panel on a higher canvas takes the touch"},
    {950, 400, "/Canvas/F", "F", "an image that is no raycast target lets it through"},
    {50, 50, "", "", "empty canvas"},
    {300, 150, "/Canvas/B", "B", "left edge belongs to the rectangle"},
    {400, 150, "", "", "right edge does not"},
};

class CanvasTaps : public GameFixture {
 protected:
  // The base set-up comes first because engine and load_json are inherited from GameFixture.
  // Presses of an earlier test in the same process would still be listed, hence the clear.
  void SetUp() override {
    GameFixture::SetUp();
    PressLog::presses.clear();
    load_json("taps", kCanvas);
  }
  /// A finger (`touch`) or the mouse goes down at (x, y) for one frame and is lifted, then
  /// `frames_after` more frames run; the buttons pressed in all of them, in order.
  std::vector<std::string> tap(float x, float y, bool touch, int frames_after = 0) {
    // A reference to the engine's own state, so what is written here stays for the following
    // frames until it is changed again. That is why the lift has to be written out below, for both
    // kinds of input.
    InputState& in = engine->input();
    PressLog::presses.clear();
    if (touch) {
      in.touches = {{1, x, y, TouchPoint::began}};
    } else {
      in.pointer_x = x;
      in.pointer_y = y;
      in.pointer_pressed = in.pointer_down = true;
    }
    frames(1);
    in.pointer_pressed = in.pointer_down = false;
    in.touches.clear();
    if (frames_after > 0) frames(frames_after);
    return PressLog::presses;
  }
  static const char* how(bool touch) { return touch ? " (touch)" : " (mouse)"; }
};

TEST_F(CanvasTaps, HitTestNamesTheTopmostElementThatTakesTouches) {
  for (const TapCase& c : kTaps) {
    UiHit hit = ui_hit_test(engine->scene(), c.x, c.y, 1280, 720);
    EXPECT_EQ(hit.element ? hit.element->path() : "", c.element) << c.why;
    // *c.pressed looks at the first character, so it is zero exactly for "". For Off the element
    // is set while the button stays null, which tells a blocked tap from a miss.
    EXPECT_EQ(hit.button != nullptr, *c.pressed != 0) << c.why;
  }
}

TEST_F(CanvasTaps, FramePressesOnlyThatButtonForPointerAndTouch) {
  for (bool touch : {false, true}) {
    for (const TapCase& c : kTaps) {
      std::vector<std::string> want;
      if (*c.pressed) want.push_back(c.pressed);
      // A frame after the lift: nothing new goes down, so no second press.
      EXPECT_EQ(tap(c.x, c.y, touch, 1), want) << c.why << how(touch);
    }
  }
  // A finger that stays down presses once, not every frame.
  InputState& in = engine->input();
  PressLog::presses.clear();
  in.touches = {{2, 150, 150, TouchPoint::began}};
  frames(1);
  // The same finger at the same place; the phase alone changes from began to stationary. The five
  // further frames must add nothing to the one press from the first frame.
  in.touches[0].phase = TouchPoint::stationary;
  frames(5);
  EXPECT_EQ(PressLog::presses, std::vector<std::string>{"A"});
}

// A fingertip reaches a small button from beside it, as long as it lands on nothing else there; a
// mouse click must land on the button.
TEST_F(CanvasTaps, AFingertipReachesASmallButtonFromBesideIt) {
  // Small has its centre at (110, 110) and Near at (140, 110), so their reaches of 22 px overlap.
  // Big is 100 px wide and high. Locked is covered by its own child Image, and Under by a later
  // sibling, Panel.
  load_json("reach", R"({"objects": [
    {"name": "Log", "components": [{"type": "PressLog"}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Small", "components": [{"type": "UiRect", "anchor": [0, 0], "pivot": [0, 0], "offset": [100, 100], "size": [20, 20]},
        {"type": "Button", "target": "/Log", "component": "PressLog", "handler": "hit", "argument": "Small"}]},
      {"name": "Near", "components": [{"type": "UiRect", "anchor": [0, 0], "pivot": [0, 0], "offset": [130, 100], "size": [20, 20]},
        {"type": "Button", "target": "/Log", "component": "PressLog", "handler": "hit", "argument": "Near"}]},
      {"name": "Big", "components": [{"type": "UiRect", "anchor": [0, 0], "pivot": [0, 0], "offset": [300, 100], "size": [100, 100]},
        {"type": "Button", "target": "/Log", "component": "PressLog", "handler": "hit", "argument": "Big"}]},
      {"name": "Locked", "components": [{"type": "UiRect", "anchor": [0, 0], "pivot": [0, 0], "offset": [500, 100], "size": [20, 20]},
        {"type": "Button", "target": "/Log", "component": "PressLog", "handler": "hit", "argument": "Locked"}],
        "children": [{"name": "Lock", "components": [{"type": "UiRect", "stretch": true}, {"type": "Image"}]}]},
      {"name": "Under", "components": [{"type": "UiRect", "anchor": [0, 0], "pivot": [0, 0], "offset": [700, 100], "size": [20, 20]},
        {"type": "Button", "target": "/Log", "component": "PressLog", "handler": "hit", "argument": "Under"}]},
      {"name": "Panel", "components": [{"type": "UiRect", "anchor": [0, 0], "pivot": [0, 0], "offset": [650, 50], "size": [200, 200]},
        {"type": "Image"}]}
    ]}
  ]})");
  struct Case {
    float x, y;
    const char* touched;  // pressed by a fingertip ("" none)
    const char* why;
  };
  // Worked distances: (90, 110) is 20 px from Small's centre and within reach, while (110, 78) is
  // 32 px away. At x = 124 Small's centre is 14 px off and Near's 16; at x = 127 it is 17 against
  // 13, so the choice flips. (505, 95) is close to Locked's centre (510, 110), but Lock covers
  // that centre. (695, 110) is 15 px from Under's centre, yet the finger lands on Panel, which
  // starts at x = 650.
  const Case cases[] = {
      {110, 90, "Small", "12 px above a 20 px button: within the 22 px reach of its centre"},
      {90, 110, "Small", "beside it"},
      {110, 78, "", "beyond the reach"},
      {124, 110, "Small", "between two small buttons, the nearer takes it"},
      {127, 110, "Near", "and the other side goes to the other one"},
      {295, 150, "", "a button of 44 px or more does not grow"},
      {505, 95, "", "a button covered at its centre is not reached from beside it"},
      {695, 110, "", "a panel hides the buttons beneath it from a fingertip too"},
  };
  for (const Case& c : cases) {
    for (bool touch : {false, true}) {
      std::vector<std::string> want;
      // These points all lie outside the buttons, so the mouse is expected to press nothing in any
      // case.
      if (touch && *c.touched) want.push_back(c.touched);
      EXPECT_EQ(tap(c.x, c.y, touch), want) << c.why << how(touch);
    }
  }
}

TEST_F(CanvasTaps, HitTestFollowsTheWindowScale) {
  // At half the reference size every rectangle halves with it.
  UiHit hit = ui_hit_test(engine->scene(), 75, 75, 640, 360);
  // Stops the test on a miss, because the next line dereferences the element. Halved, A spans x 50
  // to 150 and y 50 to 100, so (75, 75) falls in it.
  ASSERT_TRUE(hit.element);
  EXPECT_EQ(hit.element->path(), "/Canvas/A");
  // At half size D spans x 50 to 150 and y 150 to 200, so this point sits on its excluded right
  // edge and hits nothing.
  EXPECT_FALSE(ui_hit_test(engine->scene(), 150, 150, 640, 360).element) << "(150, 150) is outside A at half size";
}

TEST(PlatformInput, WindowInputReachesTheEngineByName) {
  WindowInput w;
  // keys_held is indexed by the Key enum here, while the engine keeps a set of key names; the
  // expected strings below check that translation.
  w.keys_held[static_cast<size_t>(Key::up)] = true;
  w.keys_held[static_cast<size_t>(Key::a)] = true;
  w.keys_held[static_cast<size_t>(Key::space)] = true;
  w.keys_held[static_cast<size_t>(Key::enter)] = true;
  w.pointer_x = 12;
  w.pointer_y = 34;
  w.pointer_down = w.pointer_pressed = true;
  w.touches = {{99, 5, 6, TouchPhase::moved}};
  w.gamepad.connected = true;
  w.gamepad.left_x = -0.1f;  // inside the dead zone
  w.gamepad.right_trigger = 0.5f;
  w.width = 800;
  w.height = 600;
  InputState in;
  in.keys_held = {"down"};  // last frame's keys do not linger
  fill_input(w, in);
  EXPECT_EQ(in.keys_held, (std::set<std::string>{"up", "a", "space", "enter"}));
  EXPECT_EQ(in.pointer_x, 12);
  EXPECT_TRUE(in.pointer_pressed);
  ASSERT_EQ(in.touches.size(), 1u);
  EXPECT_EQ(in.touches[0].id, 99);
  EXPECT_EQ(in.touches[0].phase, TouchPoint::moved);
  // The stick at -0.1 must read as exactly 0, not as a small steer, while the trigger's 0.5
  // arrives unscaled.
  EXPECT_EQ(in.gamepad_steer, 0);
  EXPECT_EQ(in.gamepad_throttle, 0.5f);
  EXPECT_EQ(in.screen_width, 800);
  EXPECT_EQ(in.screen_height, 600);

  w.gamepad.left_x = 1;
  w.gamepad.connected = true;
  fill_input(w, in);
  EXPECT_FLOAT_EQ(in.gamepad_steer, 1);
  // left_x is still 1 and right_trigger still 0.5 in w, so the zeros below show that connected
  // alone decides whether the pad counts.
  w.gamepad.connected = false;
  fill_input(w, in);
  EXPECT_EQ(in.gamepad_steer, 0) << "an unplugged pad lets go";
  EXPECT_EQ(in.gamepad_throttle, 0);
}

}  // namespace
}  // namespace busline::testing
