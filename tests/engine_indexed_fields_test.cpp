// Numbered data names bound to arrays: "slot1" … "slot4" are elements of one member, loaded,
// refused and read by the same names a single field would have, and numbered handlers pass their
// number.
#include <gtest/gtest.h>

#include <array>
#include <stdexcept>

#include "engine/scene.h"
#include "engine/scene_loader.h"
#include "engine/type_builder.h"

using namespace busline;

namespace {

// A small JSON fixture exercises name-to-element binding from text to live component. load()
// splices a fragment of fields into a scene of three objects, where A and B are reference targets
// and N carries a Numbered, so a case writes only the fields it is about. numbered() then fetches
// that component for inspection. Loading, refusal and handler tests share the registration of
// Numbered below, while the range test drives a TypeBuilder by hand on its own TypeInfo.
struct Numbered : Component {
  std::array<ObjRef, 4> slots;
  /// "tag2" … "tag3" bound from element 1 on, with a suffix: "tag2x", "tag3x".
  std::array<int32_t, 4> tags{};
  ObjRef single;
  std::vector<int> pressed;
  void press(int n) { pressed.push_back(n); }
};

/// Too short for the range it is registered with.
struct TooShort : Component {
  // Two elements: three numbers from element 0 run off the end, and so do two numbers from element
  // 1.
  std::array<int32_t, 2> values{};
};

}  // namespace

BUSLINE_COMPONENT(Numbered) {
  t.fields("slot", 1, 4, &Numbered::slots);
  t.field("single", &Numbered::single);
  // The number is not the index: tag2x goes to element 1 and tag3x to element 2. Elements 0 and 3
  // have no data name and keep their zero.
  t.fields("tag", 2, 3, &Numbered::tags, 1, "x");
  t.handlers("button", 1, 3, &Numbered::press);
}

namespace {

// The fragment follows a comma, so it must hold at least one field; an empty one would leave a
// trailing comma, which JSON does not allow.
SceneLoadResult load(const std::string& components) {
  return SceneLoader::load_text("fixture.json",
                                R"({"objects": [{"name": "A"}, {"name": "B"},
                                                {"name": "N", "components": [{"type": "Numbered", )" +
                                    components + "}]}]}",
                                "fixture");
}

Numbered* numbered(Scene& s) { return s.find("/N")->get_component<Numbered>(); }

TEST(IndexedFields, EachNumberedNameLoadsItsElement) {
  SceneLoadResult r = load(R"("slot1": "/A", "slot4": "/B", "single": "/A", "tag2x": 7, "tag3x": 9)");
  ASSERT_TRUE(r.scene) << (r.errors.empty() ? "" : r.errors[0]);
  Numbered* n = numbered(*r.scene);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->slots[0].get(), r.scene->find("/A"));
  EXPECT_FALSE(n->slots[1]);
  EXPECT_FALSE(n->slots[2]);
  EXPECT_EQ(n->slots[3].get(), r.scene->find("/B"));
  EXPECT_EQ(n->tags, (std::array<int32_t, 4>{0, 7, 9, 0}));

  // The registry holds one entry per data name, read and written as a single field is.
  const TypeInfo* info = TypeRegistry::instance().find("Numbered");
  ASSERT_NE(info, nullptr);
  ASSERT_NE(info->field("slot4"), nullptr);
  EXPECT_EQ(info->field("slot4")->to_text(*n), "/B");
  EXPECT_EQ(info->field("slot4")->object_at(*n, 0), r.scene->find("/B"));
  ASSERT_NE(info->field("tag3x"), nullptr);
  // Writes into the live component: 12 replaces the 9 that the load put in element 2.
  EXPECT_TRUE(info->field("tag3x")->from_text(*n, "12"));
  EXPECT_EQ(n->tags[2], 12);
}

struct RefusedCase {
  const char* what;
  const char* components;
  std::vector<std::string> messages;
};

TEST(IndexedFields, FaultsNameTheExactDataName) {
  const RefusedCase cases[] = {
      {"missing object", R"("slot3": "/Nowhere")", {"fixture.json: /N: Numbered.slot3: no object \"/Nowhere\""}},
      {"wrong value type", R"("tag3x": "many")", {"fixture.json: /N: Numbered.tag3x: expected an integer, got string"}},
      {"past the last number", R"("slot5": "/A")", {"fixture.json: /N: Numbered.slot5: unknown field"}},
      {"before the first number", R"("slot0": "/A")", {"fixture.json: /N: Numbered.slot0: unknown field"}},
      {"number without its suffix", R"("tag2": 1)", {"fixture.json: /N: Numbered.tag2: unknown field"}},
      {"the bare prefix", R"("slot": "/A")", {"fixture.json: /N: Numbered.slot: unknown field"}},
  };
  for (const RefusedCase& c : cases) {
    SceneLoadResult r = load(c.components);
    EXPECT_EQ(r.scene, nullptr) << c.what;
    // The whole list is compared, so a second error for the same fault fails too.
    EXPECT_EQ(r.errors, c.messages) << c.what;
  }
}

TEST(IndexedFields, NumberedHandlersPassTheirNumber) {
  SceneLoadResult r = load(R"("slot1": "/A")");
  ASSERT_TRUE(r.scene);
  Numbered* n = numbered(*r.scene);
  // Called out of numeric order, so the final {3, 1} shows call order and that the two refused
  // names pushed nothing.
  EXPECT_TRUE(call_handler(*n, "button3"));
  EXPECT_TRUE(call_handler(*n, "button1"));
  EXPECT_FALSE(call_handler(*n, "button4"));
  EXPECT_FALSE(call_handler(*n, "button0"));
  EXPECT_EQ(n->pressed, (std::vector<int>{3, 1}));
}

TEST(IndexedFields, RangesPastTheArrayAreRefusedAtRegistration) {
  TypeInfo info;
  TypeBuilder<TooShort> t(info);
  EXPECT_THROW(t.fields("v", 1, 3, &TooShort::values), std::out_of_range);
  EXPECT_THROW(t.fields("v", 1, 2, &TooShort::values, 1), std::out_of_range);
  EXPECT_THROW(t.fields("v", 2, 1, &TooShort::values), std::out_of_range);
  // The first range would have fitted v1 and v2 before failing on v3, so this shows that no
  // partial range is left behind.
  EXPECT_TRUE(info.fields.empty()) << "a refused range registers nothing";
  t.fields("v", 1, 2, &TooShort::values);
  ASSERT_EQ(info.fields.size(), 2u);
  EXPECT_EQ(info.fields[0].name, "v1");
  EXPECT_EQ(info.fields[1].name, "v2");
}

}  // namespace
