// Scenes read from disk: the file's own name labels every message, as for text handed in.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/scene.h"
#include "engine/scene_loader.h"
#include "test_support.h"

using namespace busline;

namespace {

// Writes each JSON text to the same temporary file, loads it with SceneLoader::load_file and
// compares the messages and the scene. The messages are labelled "disk.json" after the file, while
// the scene takes the name "disk" from the second argument.
struct FileCase {
  const char* what;
  const char* json;
  std::vector<std::string> messages;  ///< empty: the scene loads
};

TEST(SceneLoaderFile, ReadsParsesAndReportsLikeText) {
  // In the last case the bad value is reported ahead of the missing reference, although "controls"
  // comes first in the text.
  const FileCase cases[] = {
      {"loads", R"({"objects": [{"name": "A", "children": [{"name": "B"}]}]})", {}},
      {"syntax fault", R"({"objects": [ {"name": "A",, } ]})",
       {"disk.json: parse error at line 1, column 28: syntax error while parsing object key - unexpected ','; "
        "expected string literal"}},
      {"not a scene", R"([1, 2])", {"disk.json: expected { \"objects\": [ ... ] }"}},
      {"bad value and missing reference at once",
       R"({"objects": [{"name": "Bus", "components": [{"type": "Vehicle", "controls": "/Nope",
                                                        "tuning": {"wheel_radius": -1}}]}]})",
       {"disk.json: /Bus: Vehicle.tuning.wheel_radius: expected a number above 0, got -1",
        "disk.json: /Bus: Vehicle.controls: no object \"/Nope\""}},
  };
  busline::testing::TempDir dir;
  const std::string path = (dir.path() / "disk.json").string();
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // load.
    std::ofstream(path, std::ios::trunc) << c.json;
    SceneLoadResult r = SceneLoader::load_file(path, "disk");
    EXPECT_EQ(r.errors, c.messages);
    // A load gives either a scene or messages, never both.
    EXPECT_EQ(r.scene != nullptr, c.messages.empty());
    if (r.scene) {
      EXPECT_EQ(r.scene->name(), "disk");
      EXPECT_NE(r.scene->find("/A/B"), nullptr);
    }
  }
}

}  // namespace
