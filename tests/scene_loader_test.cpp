// Scene files: every fault is refused with one message naming file, object, component and field.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "engine/render_components.h"
#include "engine/scene_loader.h"
#include "engine/ui.h"
#include "test_support.h"

using namespace busline;

namespace {

// Hands scene texts to SceneLoader and checks that each gives either a scene or an exact list of
// messages. Single faults sit in a table run as a parameterised suite; the later tests build their
// texts in code to reach the limits on number size, nesting depth and moving bodies. Whole lists
// are compared, so a change in wording, order or count fails. One test loads the shipped scene
// files instead of made-up text.
struct LoaderCase {
  const char* what;
  const char* json;
  std::vector<std::string> messages;  ///< exactly these, in this order
};

// Empty on purpose: it only ties the suite to LoaderCase, so each row runs and reports as a test
// of its own.
class SceneLoaderFaults : public ::testing::TestWithParam<LoaderCase> {};

TEST_P(SceneLoaderFaults, RefusesWithMessages) {
  const LoaderCase& c = GetParam();
  SceneLoadResult r = SceneLoader::load_text("fixture.json", c.json, "fixture");
  // Even one bad field yields no scene at all, not a partly built one.
  EXPECT_EQ(r.scene, nullptr) << c.what;
  EXPECT_EQ(r.errors, c.messages) << c.what;
}

// Positions in messages follow two conventions. List entries count from 0, so "/Z" as the second
// wheel is wheels[1], and a child without a usable name is shown by its index, as in "/B/#0".
// Parser columns count from 1: column 28 is the second comma after "A".
INSTANTIATE_TEST_SUITE_P(
    Table, SceneLoaderFaults,
    ::testing::Values(
        LoaderCase{"unknown component", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
                   {"fixture.json: /A: unknown component \"Nope\""}},
        LoaderCase{"unknown field", R"({"objects": [{"name": "A", "components": [{"type": "Text", "txt": "x"}]}]})",
                   {"fixture.json: /A: Text.txt: unknown field"}},
        LoaderCase{"wrong value type",
                   R"({"objects": [{"name": "A", "components": [{"type": "Button", "interactable": 1}]}]})",
                   {"fixture.json: /A: Button.interactable: expected true or false, got number"}},
        LoaderCase{"missing reference",
                   R"({"objects": [{"name": "A", "components": [{"type": "Button", "target": "/Nowhere"}]}]})",
                   {"fixture.json: /A: Button.target: no object \"/Nowhere\""}},
        LoaderCase{"missing list entry",
                   R"({"objects": [{"name": "A"},
                                   {"name": "B", "components": [{"type": "Vehicle", "controls": "/A", "wheels": ["/A", "/Z"]}]}]})",
                   {"fixture.json: /B: Vehicle.wheels[1]: no object \"/Z\""}},
        LoaderCase{"unknown handler",
                   R"({"objects": [{"name": "A", "components": [{"type": "SplashAds"},
                      {"type": "Button", "target": "/A", "component": "SplashAds", "handler": "fly"}]}]})",
                   {"fixture.json: /A: Button.handler: no handler \"fly\" on SplashAds"}},
        LoaderCase{"duplicate path", R"({"objects": [{"name": "A"}, {"name": "A"}]})",
                   {"fixture.json: /A: duplicate path"}},
        LoaderCase{"malformed JSON", R"({"objects": [ {"name": "A",, } ]})",
                   {"fixture.json: parse error at line 1, column 28: syntax error while parsing object key - "
                    "unexpected ','; expected string literal"}},
        LoaderCase{"several faults at once",
                   R"({"objects": [{"name": "A", "position": [1, 2], "components": [{"type": "Text", "font_size": "big"}]},
                                   {"name": "B", "children": [{"name": ""}]}]})",
                   {"fixture.json: /A: position: expected [x, y, z]",
                    "fixture.json: /A: Text.font_size: expected a number, got string",
                    "fixture.json: /B/#0: name: every object needs a non-empty name without '/'"}}),
    [](const ::testing::TestParamInfo<LoaderCase>& info) {
      std::string name;
      // GoogleTest accepts only letters, digits and underscores in these names, so "unknown field"
      // becomes "unknown_field". Two rows must not end up with the same name. The cast is needed
      // because isalnum is undefined for negative char values.
      for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

TEST(SceneLoader, ReferencesResolveToObjectsAndComponents) {
  // The button under "/UI" points at "/Ctl", which comes later in the text, so references cannot
  // depend on the order of objects.
  SceneLoadResult r = SceneLoader::load_text("f.json", R"({"objects": [
    {"name": "Sky", "components": [{"type": "SkyMaterial", "initial": true}]},
    {"name": "UI", "components": [{"type": "Canvas"}], "children": [
      {"name": "Go", "components": [{"type": "UiRect"}, {"type": "Button", "target": "/Ctl", "component": "SplashAds", "handler": "Loading"}]}
    ]},
    {"name": "Ctl", "components": [{"type": "SplashAds", "Adsvrtsmnt_Panel": "/UI", "Loadin_Panel": "/UI/Go"}]}
  ]})", "f");
  // The list is tested for emptiness first, so a failure without messages does not index into
  // nothing.
  ASSERT_TRUE(r.scene) << (r.errors.empty() ? "" : r.errors[0]);
  auto* b = r.scene->find("/UI/Go")->get_component<Button>();
  EXPECT_EQ(b->target.get(), r.scene->find("/Ctl"));
}

// Every scene the game ships loads and validates.
TEST(SceneLoader, EveryShippedSceneLoads) {
  // Counts the files tried, because a loop over an empty directory would otherwise pass without
  // checking anything.
  int count = 0;
  for (auto& entry : std::filesystem::directory_iterator(scene_directory())) {
    if (entry.path().extension() != ".json") continue;
    ++count;
    SceneLoadResult r = SceneLoader::load_file(entry.path().string(), entry.path().stem().string());
    std::string all;
    for (auto& e : r.errors) all += e + "\n";
    EXPECT_TRUE(r.scene) << all;
  }
  EXPECT_GE(count, 7);
}

// A number too large for a double is refused with a message, not an escaped exception.
TEST(SceneLoader, OverflowingNumberIsRefused) {
  // The largest double is about 1.8e308, so both values overflow, one on each side. The parser
  // itself refuses them, so the message quotes the number and names no object.
  for (const char* number : {"1e309", "-1e309"}) {
    const std::string json = std::string(R"({"objects": [{"name": "A", "position": [0, )") + number + R"(, 0]}]})";
    SceneLoadResult r = SceneLoader::load_text("fixture.json", json, "fixture");
    EXPECT_EQ(r.scene, nullptr);
    EXPECT_EQ(r.errors, std::vector<std::string>{"fixture.json: number overflow parsing '" + std::string(number) + "'"});
  }
}

// Integers past the signed 64-bit range are kept unsigned by the parser; they must not wrap into range.
TEST(SceneLoader, HugeUnsignedIntegerIsOutOfRange) {
  // The first value is 2^64 - 1 and would wrap to -1. The second is 2^64 - 2^31 and would wrap to
  // -2147483648, the lowest 32-bit integer. The third fits 64 bits but is one above the 32-bit
  // maximum.
  for (const char* number : {"18446744073709551615", "18446744071562067968", "2147483648"}) {
    const std::string json =
        std::string(R"({"objects": [{"name": "A", "components": [{"type": "Canvas", "sort_order": )") + number + "}]}]}";
    SceneLoadResult r = SceneLoader::load_text("fixture.json", json, "fixture");
    EXPECT_EQ(r.scene, nullptr) << number;
    EXPECT_EQ(r.errors, std::vector<std::string>{"fixture.json: /A: Canvas.sort_order: integer out of 32-bit range"})
        << number;
  }
}

// A file nesting objects without end is refused before the walks over parents run out of stack.
TEST(SceneLoader, NestingBeyondAHundredIsRefused) {
  // Each level opens an object and its child list, and the second loop closes them all, leaving
  // the innermost list empty. A depth of 1 gives one object "a" with no children.
  auto nested = [](int depth) {
    std::string json = R"({"objects": [)";
    for (int i = 0; i < depth; ++i) json += R"({"name": "a", "children": [)";
    for (int i = 0; i < depth; ++i) json += "]}";
    return json + "]}";
  };
  // Exactly 100 levels are still accepted.
  EXPECT_TRUE(SceneLoader::load_text("fixture.json", nested(100), "fixture").scene);
  // The message names the hundredth object, the deepest one allowed, since its child list is what
  // goes too far.
  std::string path;
  for (int i = 0; i < 100; ++i) path += "/a";
  // 101 is the first depth refused. 20000 must give the same message, so the check has to stop at
  // the limit and not follow the nesting to its end.
  for (int depth : {101, 20000}) {
    SceneLoadResult r = SceneLoader::load_text("fixture.json", nested(depth), "fixture");
    EXPECT_EQ(r.scene, nullptr) << depth;
    EXPECT_EQ(r.errors, std::vector<std::string>{"fixture.json: " + path + ": children: objects nested more than 100 deep"})
        << depth;
  }
}

}  // namespace

namespace {

// The first bodies are moving and the rest kinematic: (1, 1) gives B0 moving and B1 kinematic.
// Numbered names keep the paths distinct, as a duplicate path would be a fault of its own.
std::string scene_of_bodies(std::size_t moving, std::size_t kinematic) {
  std::string json = R"({"objects": [)";
  for (std::size_t i = 0; i < moving + kinematic; ++i) {
    if (i) json += ",";
    json += R"({"name": "B)" + std::to_string(i) + R"(", "components": [{"type": "Rigidbody", "isKinematic": )" +
            (i < moving ? "false" : "true") + "}]}";
  }
  return json + "]}";
}

TEST(SceneLoaderCaps, AScenePilingUpMovingBodiesIsRefused) {
  // 256 moving bodies plus 300 kinematic ones load, which shows that kinematic bodies do not count
  // towards the cap.
  EXPECT_TRUE(SceneLoader::load_text("ok.json", scene_of_bodies(kMaxMovingBodies, 300), "ok").errors.empty());
  SceneLoadResult r = SceneLoader::load_text("pile.json", scene_of_bodies(kMaxMovingBodies + 1, 0), "pile");
  EXPECT_EQ(r.scene, nullptr);
  // The fault belongs to the scene as a whole, so the message names the file but no object.
  EXPECT_EQ(r.errors, (std::vector<std::string>{"pile.json: expected at most 256 moving rigid bodies, got 257"}));
}

}  // namespace
