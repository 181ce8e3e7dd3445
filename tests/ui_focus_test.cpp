// Menus without a pointer: which buttons the focus can reach, where each arrow takes it, what
// Enter and Escape press, and how the window's keys and pad become navigation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/type_builder.h"
#include "engine/ui.h"
#include "engine/ui_focus.h"
#include "platform/desktop_app.h"
#include "platform/sdl_window.h"
#include "test_support.h"

namespace busline::testing {
namespace {

// Moves a focus ring over a small menu built from inline JSON and reads the result in two places:
// the name of the focused button, and the handler names that presses leave in NavLog::calls. The
// Focus fixture loads the menu and sends actions either straight to navigate() or through
// InputState and engine frames. The log is static, so it outlives a scene reload, and SetUp
// empties it before each Focus test. The remaining tests need no scene: they hand loose buttons to
// back_button() and hand-made window input to fill_input().
class NavLog : public Component {
 public:
  static inline std::vector<std::string> calls;
  void back() { calls.push_back("back"); }
  void no() { calls.push_back("no"); }
  void home() { calls.push_back("home"); }
  // Logs its argument, which button() sets to the pressed button's own name, so the log tells
  // which of the grid's buttons was hit; the other handlers log a fixed word.
  void go(std::string which) { calls.push_back(std::move(which)); }
};

}  // namespace
}  // namespace busline::testing

using busline::testing::NavLog;
// These strings must match the "handler" values written into the scene JSON, which refers to the
// methods by name only.
BUSLINE_COMPONENT(NavLog) {
  t.handler("back", &NavLog::back);
  t.handler("no", &NavLog::no);
  t.handler("home", &NavLog::home);
  t.handler("go", &NavLog::go);
}

namespace busline::testing {
namespace {

// Only "go" gets an "argument" field, holding the button's name: button("TL", 200, 200, "go") logs
// "TL" when pressed. The extra text is pasted raw inside the Button component, so it must start
// with a comma and be valid JSON members. Names are not escaped.
std::string button(const char* name, int x, int y, const char* handler, const char* extra = "") {
  return std::string(R"({"name": ")") + name + R"(", "components": [{"type": "UiRect", "anchor": [0, 0], "offset": [)" +
         std::to_string(x) + ", " + std::to_string(y) + R"(], "size": [120, 60]}, {"type": "Button", "target": "/Log", "component": "NavLog", "handler": ")" +
         handler + "\"" + (std::string(handler) == "go" ? std::string(R"(, "argument": ")") + name + "\"" : "") + extra + "}]}";
}

// A 3 × 2 grid (TL TM TR over BL BM BR), a home and a back button, a hidden and a grey button, a
// pedal, and a covered button under a panel on a higher canvas.
std::string grid_scene() {
  // Positions matter to the arrow test: BM sits 20 lower than BL and BR, and Grey lies between TM
  // and BM. Panel shares Covered's anchor and offset and is larger, 200 × 100 against 120 × 60, on
  // a canvas with a higher sort order. The order of the children matters too, as TL must come
  // first.
  return R"({"objects": [{"name": "Log", "components": [{"type": "NavLog"}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [)" +
         button("TL", 200, 200, "go") + "," + button("TM", 600, 200, "go") + "," + button("TR", 1000, 200, "go") + "," +
         button("BL", 200, 400, "go") + "," + button("BM", 600, 420, "go") + "," + button("BR", 1000, 400, "go") + "," +
         button("Home", 100, 650, "home") + "," + button("Back", 1150, 650, "back") + "," +
         button("Grey", 600, 300, "go", R"(, "interactable": false)") + "," +
         R"({"name": "Hidden", "active": false, "components": [{"type": "UiRect", "anchor": [0, 0], "offset": [400, 300], "size": [50, 50]}, {"type": "Button", "target": "/Log", "component": "NavLog", "handler": "go"}]},)" +
         R"({"name": "Pedal", "components": [{"type": "UiRect", "anchor": [0, 0], "offset": [400, 600], "size": [50, 50]}, {"type": "OnScreenPedal"}, {"type": "Button", "target": "/Canvas/Pedal", "component": "OnScreenPedal", "handler": "press"}]},)" +
         button("Covered", 1000, 550, "go") + R"(]},
    {"name": "Overlay", "components": [{"type": "Canvas", "sort_order": 2}], "children": [
      {"name": "Panel", "components": [{"type": "UiRect", "anchor": [0, 0], "offset": [1000, 550], "size": [200, 100]}, {"type": "Image"}]}]}
  ]})";
}

class Focus : public GameFixture {
 protected:
  // The base SetUp creates the engine, so it has to run before the scene is loaded.
  void SetUp() override {
    GameFixture::SetUp();
    NavLog::calls.clear();
    load_json("focus", grid_scene());
  }
  // Gives "" when nothing has the focus, so a test can check for a hidden ring with the same
  // comparison as for a name.
  std::string focused() const {
    Button* b = focused_button(engine->scene());
    return b ? b->game_object().name() : "";
  }
  // Applies the action directly, without a frame or InputState. The size passed is the one at
  // which the grid's coordinates are read as pixels.
  void nav(NavAction a) { navigate(engine->scene(), a, 1280, 720); }
};

// The comparison covers order as well as membership: TL heads the list and is the button the other
// tests expect the first key to focus.
TEST_F(Focus, ReachesOnlyButtonsAFingerCouldPress) {
  std::vector<std::string> names;
  for (Button* b : focusable_buttons(engine->scene(), 1280, 720)) names.push_back(b->game_object().name());
  EXPECT_EQ(names, (std::vector<std::string>{"TL", "TM", "TR", "BL", "BM", "BR", "Home", "Back"}))
      << "hidden, grey, pedal and covered buttons are left out";
}

TEST_F(Focus, ArrowsFollowRowsAndColumns) {
  using A = NavAction;
  // Buttons made by button() are equal in size, so offsets give the distances. Right from Home
  // (100, 650): BM is 500 across and 230 up, inside 45 degrees, and beats Back, which is level but
  // 1050 away. Right from TR (1000, 200): Back is 150 across and 450 down, far outside 45 degrees,
  // and is taken only because nothing better lies on that side.
  struct Step {
    A action;
    const char* want;
    const char* why;
  } steps[] = {
      {A::right, "TL", "the first key only shows the focus on the first button"},
      {A::right, "TM", "along the row"},
      {A::right, "TR", ""},
      {A::right, "Back", "nothing in the row: the nearest button on that side"},
      {A::up, "BR", "the covered button is skipped"},
      {A::left, "BM", "a button slightly lower in the row still counts as the row"},
      {A::left, "BL", "the grey button between is skipped"},
      {A::down, "Home", ""},
      {A::right, "BM", "within 45 degrees of the arrow beats straight but far"},
      {A::right, "BR", ""},
      {A::right, "Back", ""},
      {A::right, "Back", "nothing at all further right: the focus stays"},
  };
  // The steps form one walk: each starts where the last one ended, so a new or changed step must
  // fit the one after it, and one wrong move can make later steps fail as well.
  for (const Step& s : steps) {
    nav(s.action);
    EXPECT_EQ(focused(), s.want) << s.why;
  }
  EXPECT_TRUE(NavLog::calls.empty()) << "moving presses nothing";
}

TEST_F(Focus, EnterPressesTheFocusedButtonAndEscapeTheWayBack) {
  nav(NavAction::press);
  EXPECT_TRUE(NavLog::calls.empty()) << "Enter without a focus only shows it";
  EXPECT_EQ(focused(), "TL");
  nav(NavAction::right);
  nav(NavAction::press);
  // The focus is on TM here, yet the log gains "back": the action finds the way back without the
  // focus having to be on it.
  nav(NavAction::back);
  EXPECT_EQ(NavLog::calls, (std::vector<std::string>{"TM", "back"}));
  // A pointer press hides the ring until the next key.
  engine->input().pointer_pressed = true;
  // The point (5, 5) is clear of the grid's buttons, so this is a pointer press that triggers no
  // handler.
  engine->input().pointer_x = engine->input().pointer_y = 5;
  frames(1);
  engine->input().pointer_pressed = false;
  EXPECT_EQ(focused(), "");
}

TEST_F(Focus, KeyPlayersSeeTheFocusOnEveryNewScreenUntilThePointerIsUsed) {
  InputState& in = engine->input();
  // This goes through a real frame instead of nav(), because the test is about what the engine
  // remembers from one screen to the next.
  in.nav = {NavAction::right};
  frames(1);
  // With no key left in the input, the focus on the next screen can only come from the earlier use
  // of keys, not from a new press.
  in.nav.clear();
  EXPECT_EQ(focused(), "TL");
  load_json("again", grid_scene());  // a new screen
  frames(1);
  EXPECT_EQ(focused(), "TL") << "shown at once, nothing pressed";
  EXPECT_TRUE(NavLog::calls.empty());
  // BL is nearer to TL (200 down) than TM is (400 across), so expecting TM means the focus goes to
  // the first reachable button in list order, not to the closest.
  find("/Canvas/TL")->set_active(false);  // the focused button goes away
  frames(1);
  EXPECT_EQ(focused(), "TM");
  in.pointer_pressed = true;
  in.pointer_x = in.pointer_y = 5;
  frames(1);
  in.pointer_pressed = false;
  load_json("third", grid_scene());
  frames(1);
  EXPECT_EQ(focused(), "") << "a pointer player sees no ring";
}

TEST(FocusBack, PicksTheScreensWayBackByHandler) {
  // Several cases put the wanted button after another candidate, such as resume after home, so the
  // choice has to follow the rank of the handler names and not their position.
  struct Case {
    std::vector<std::pair<std::string, bool>> buttons;  // handler, cancel flag
    int want;                                           // index, -1 none
    const char* why;
  } cases[] = {
      {{{"play", false}, {"back", false}}, 1, "a back button"},
      {{{"yes", false}, {"no", false}}, 1, "a question's no"},
      {{{"home", false}, {"resume", false}}, 1, "paused: resume before home"},
      {{{"pause", false}, {"nightmode", false}}, 0, "driving: pause"},
      {{{"restart", false}, {"home", false}}, 1, "result screen: home"},
      {{{"back", false}, {"apply", true}}, 1, "a scene's own cancel flag wins"},
      {{{"play", false}, {"level1", false}}, -1, "nothing leads back"},
  };
  for (const Case& c : cases) {
    // Sized once and never grown, because ptrs keeps the addresses of its elements and the check
    // below compares those addresses.
    std::vector<Button> store(c.buttons.size());
    std::vector<Button*> ptrs;
    for (size_t i = 0; i < c.buttons.size(); ++i) {
      store[i].handler = c.buttons[i].first;
      store[i].cancel = c.buttons[i].second;
      ptrs.push_back(&store[i]);
    }
    Button* got = back_button(ptrs);
    EXPECT_EQ(got, c.want < 0 ? nullptr : ptrs[static_cast<size_t>(c.want)]) << c.why;
  }
}

TEST(WindowNavigation, KeysAndPadBecomeNavigationUnlessTheyDrive) {
  // Down, A and B appear with both values of driving: they navigate in menus and yield nothing on
  // the road, where they are controls. Escape and Start must give back even while driving, or the
  // player could not pause.
  struct Case {
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*set)(WindowInput&);
    bool driving;
    std::vector<NavAction> want;
    const char* why;
  } cases[] = {
      {[](WindowInput& w) { w.keys_pressed[static_cast<size_t>(Key::down)] = true; }, false, {NavAction::down}, "arrow"},
      {[](WindowInput& w) { w.keys_pressed[static_cast<size_t>(Key::down)] = true; }, true, {}, "arrows drive"},
      {[](WindowInput& w) { w.keys_pressed[static_cast<size_t>(Key::enter)] = true; }, false, {NavAction::press}, "Enter"},
      {[](WindowInput& w) { w.keys_pressed[static_cast<size_t>(Key::escape)] = true; }, true, {NavAction::back}, "Escape pauses"},
      {[](WindowInput& w) { w.gamepad.connected = w.gamepad.left_pressed = true; }, false, {NavAction::left}, "D-pad"},
      {[](WindowInput& w) { w.gamepad.connected = w.gamepad.a_pressed = true; }, false, {NavAction::press}, "A"},
      {[](WindowInput& w) { w.gamepad.connected = w.gamepad.a_pressed = true; }, true, {}, "A is the throttle"},
      {[](WindowInput& w) { w.gamepad.connected = w.gamepad.b_pressed = true; }, false, {NavAction::back}, "B"},
      {[](WindowInput& w) { w.gamepad.connected = w.gamepad.b_pressed = true; }, true, {}, "B is the brake"},
      {[](WindowInput& w) { w.gamepad.connected = w.gamepad.start_pressed = true; }, true, {NavAction::back}, "Start pauses"},
  };
  for (const Case& c : cases) {
    WindowInput w;
    c.set(w);
    InputState in;
    in.nav = {NavAction::up};  // last frame's presses do not linger
    fill_input(w, in, c.driving);
    EXPECT_EQ(in.nav, c.want) << c.why;
  }
}

TEST(WindowNavigation, TriggersRestInsideTheirDeadZoneAndStayAnalogueAbove) {
  struct Case {
    float trigger, want;
  } cases[] = {{0.0f, 0.0f}, {0.05f, 0.0f}, {0.3f, 0.3f}, {0.75f, 0.75f}, {1.0f, 1.0f}};
  for (const Case& c : cases) {
    WindowInput w;
    w.gamepad.connected = true;
    w.gamepad.right_trigger = w.gamepad.left_trigger = c.trigger;
    InputState in;
    fill_input(w, in);
    EXPECT_FLOAT_EQ(in.gamepad_throttle, c.want) << c.trigger;
    EXPECT_FLOAT_EQ(in.gamepad_brake, c.want) << c.trigger;
  }
}

// Held keys travel as strings here, apart from keys_pressed, which is indexed by Key.
TEST(WindowNavigation, AnyHeldKeyReachesTheEngineByName) {
  WindowInput w;
  w.named_keys_held = {"left shift", "k"};
  InputState in;
  fill_input(w, in);
  EXPECT_TRUE(in.key("left shift"));
  EXPECT_TRUE(in.key("k"));
}

}  // namespace
}  // namespace busline::testing
