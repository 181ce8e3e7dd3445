// Scenes read from disk: the file's own name labels every message, as for text handed in.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/scene.h"
#include "engine/scene_loader.h"
#include "test_support.h"

using namespace busline;

namespace {

// The whole list is compared with what the loader reports, so the number and order of the errors
// count as well as their words. An empty list also means that a scene must come back.
struct FileCase {
  const char* what;
  const char* json;
  std::vector<std::string> messages;  ///< empty: the scene loads
};

TEST(SceneLoaderFile, ReadsParsesAndReportsLikeText) {
  // In the syntax fault the first comma is character 27 and the second, which the parser stops at,
  // is character 28; hence "column 28".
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
    // loader opens the same path.
    std::ofstream(path, std::ios::trunc) << c.json;
    SceneLoadResult r = SceneLoader::load_file(path, "disk");
    EXPECT_EQ(r.errors, c.messages);
    EXPECT_EQ(r.scene != nullptr, c.messages.empty());
    if (r.scene) {
      EXPECT_EQ(r.scene->name(), "disk");
      EXPECT_NE(r.scene->find("/A/B"), nullptr);
    }
  }
}

TEST(SceneLoaderFile, HostileShapesAreRefusedCheaplyAndNamedForWhatTheyAre) {
  busline::testing::TempDir dir;
  // A loop of links in the scenes folder is a loop, not "a symbolic link" (links are followed).
  std::filesystem::create_symlink(dir.path() / "b.json", dir.path() / "a.json");
  // The two links point at each other, a.json to b.json and back, so following them never reaches
  // a real file.
  std::filesystem::create_symlink(dir.path() / "a.json", dir.path() / "b.json");
  SceneLoadResult loop = SceneLoader::load_file((dir.path() / "a.json").string(), "a");
  ASSERT_EQ(loop.errors.size(), 1u);
  EXPECT_NE(loop.errors[0].find("its symbolic links loop"), std::string::npos) << loop.errors[0];

  // Nesting is bounded while reading: a few megabytes of brackets cost no tree.
  struct Case {
    const char* what;
    std::string text;
    std::string message;  ///< part of the one error; empty: no nesting error
  } cases[] = {
      {"arrays", "{\"objects\": [" + std::string(4'000'000, '[') + "]}", "line 1: arrays and objects nested more than 50000 deep"},
      {"objects on their own lines", "{\"objects\": []" + [] {
         std::string t;
         for (int i = 0; i < 50'100; ++i) t += ",\n\"k\": {";
         return t;
       }() + "}",
       "line 50001: arrays and objects nested more than 50000 deep"},
      {"brackets inside texts do not count",
       "{\"objects\": [{\"name\": \"" + std::string(2000, '[') + "\\\"" + std::string(2000, '{') + "\"}]}", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SceneLoadResult r = SceneLoader::load_text("deep.json", c.text, "deep");
    if (c.message.empty()) {
      // A missing scene prints the first error, but the list is checked first because indexing an
      // empty one is undefined.
      EXPECT_TRUE(r.scene) << (r.errors.empty() ? "" : r.errors[0]);
      continue;
    }
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0], "deep.json: " + c.message);
  }
}

}  // namespace
