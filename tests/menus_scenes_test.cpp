// Every menu scene loads, validates, and keeps its buttons on a 1280x720 screen.
#include <string>

#include "engine/ui.h"
#include "test_support.h"

namespace busline::testing {
namespace {

// Loads each menu scene and walks its objects, checking that every button lies on the screen and
// points at a component its target really has.
class MenuScenesTest : public GameFixture {};

TEST_F(MenuScenesTest, LoadAndKeepEveryButtonOnScreenAndBound) {
  for (const char* name : {scenes::MainMenu, scenes::CarSelection, scenes::ModeSelection, scenes::LevelSelection}) {
    SCOPED_TRACE(name);
    load(name);
    frames(2);
    int buttons = 0;
    for (auto& o : engine->scene().objects()) {
      Button* b = o->get_component<Button>();
      if (!b) continue;
      ++buttons;
      SCOPED_TRACE(o->path());
      Rect r = ui_rect(*o, 1280, 720);
      EXPECT_GE(r.x, 0);
      EXPECT_GE(r.y, 0);
      EXPECT_LE(r.x + r.w, 1280);
      EXPECT_LE(r.y + r.h, 720);
      EXPECT_TRUE(b->target);
      ASSERT_NE(b->target->get_component(b->component), nullptr);
    }
    // Keeps the test from passing on a scene where the loop found no buttons and so checked
    // nothing.
    EXPECT_GT(buttons, 3);
  }
}

}  // namespace
}  // namespace busline::testing
