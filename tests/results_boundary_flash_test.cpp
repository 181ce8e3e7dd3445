// The fail screen's flash picks the screen edge on the side where the bus touched the boundary,
// and no edge for any other ending.
#include <gtest/gtest.h>

#include <string>

#include "engine/game_object.h"
#include "game/results/boundary_flash.h"
#include "test_support.h"

namespace busline {
namespace {

using testing::GameFixture;

class BoundaryFlashTest : public GameFixture {};

TEST_F(BoundaryFlashTest, EachSideOfTheContactHasItsEdge) {
  load_json("flash", R"({"objects": [{"name": "F", "components": [{"type": "boundary_flash", "ahead": "/F/A",
      "behind": "/F/B", "left": "/F/L", "right": "/F/R"}],
    "children": [{"name": "A"}, {"name": "B"}, {"name": "L"}, {"name": "R"}]}]})");
  const BoundaryFlash* flash = find("/F")->get_component<BoundaryFlash>();
  struct Case {
    const char* reason;
    const char* edge;  ///< nullptr: none
  };
  for (const Case& c : {Case{"The bus touched the boundary ahead", "/F/A"},
                        Case{"The bus touched the boundary behind", "/F/B"},
                        Case{"The bus touched the boundary on the left", "/F/L"},
                        Case{"The bus touched the boundary on the right", "/F/R"},
                        Case{"The bus touched the boundary", nullptr}, Case{"Out of time", nullptr}, Case{"", nullptr}}) {
    SCOPED_TRACE(c.reason);
    EXPECT_EQ(flash->edge_for(c.reason), c.edge ? find(c.edge) : nullptr);
  }
}

}  // namespace
}  // namespace busline
