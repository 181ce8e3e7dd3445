// The frame's passes visit only components that have the call-in and are started and shown,
// in scene order, and stay right through show/hide, destroys, additions and scene changes.
#include <gtest/gtest.h>

#include <set>

#include "engine/component_pool.h"
#include "engine/reflection.h"
#include "engine/render_components.h"
#include "engine/type_builder.h"
#include "test_support.h"

using namespace busline;

namespace {

std::vector<std::string>& passes_journal() {
  static std::vector<std::string> j;
  return j;
}

/// Logs its update and late_update; can show, hide or add to another object from its update, once.
class PassProbe : public Component {
 public:
  std::string label;
  ObjRef show;
  ObjRef hide;
  ObjRef add_to;
  void start() override { passes_journal().push_back(label + ".start"); }
  void update() override {
    passes_journal().push_back(label + ".update");
    if (GameObject* o = show.get()) o->set_active(true);
    if (GameObject* o = hide.get()) o->set_active(false);
    if (GameObject* o = add_to.get()) {
      auto* added = o->add_component<PassProbe>();
      added->label = label + "+";
    }
    show = {};
    hide = {};
    add_to = {};
  }
  void late_update() override { passes_journal().push_back(label + ".late"); }
};

/// Has no per-frame call-in at all, like a mesh renderer.
class IdleProbe : public Component {
 public:
  void start() override { passes_journal().push_back("idle.start"); }
};

/// Only a fixed step.
class FixedProbe : public Component {
 public:
  void fixed_update() override {}
};

class Intermediate : public Component {
 public:
  void late_update() override {}
};
/// Inherits its base's late_update.
class Derived : public Intermediate {};

class PrivateUpdate : public Component {
  void update() override {}
};

}  // namespace

BUSLINE_COMPONENT(PassProbe) {
  t.field("label", &PassProbe::label);
  t.field("show", &PassProbe::show);
  t.field("hide", &PassProbe::hide);
  t.field("add_to", &PassProbe::add_to);
}

BUSLINE_COMPONENT(IdleProbe) {}

namespace {

TEST(FramePassCallIns, TypesReportTheCallInsTheyOverride) {
  struct Case {
    const char* what;
    unsigned got;
    unsigned want;
  };
  const Case cases[] = {
      {"no override", callins_of<IdleProbe>(), 0u},
      {"fixed only", callins_of<FixedProbe>(), kFixedUpdateCallIn},
      {"update and late", callins_of<PassProbe>(), kUpdateCallIn | kLateUpdateCallIn},
      {"inherited from a base", callins_of<Derived>(), kLateUpdateCallIn},
      {"private override counts", callins_of<PrivateUpdate>() & kUpdateCallIn, kUpdateCallIn},
      {"mesh renderer", callins_of<MeshRenderer>(), 0u},
      {"registered type", TypeRegistry::instance().find("PassProbe")->callins, kUpdateCallIn | kLateUpdateCallIn},
      {"registered idle type", TypeRegistry::instance().find("IdleProbe")->callins, 0u},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

class FramePasses : public busline::testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    passes_journal().clear();
  }
  std::vector<std::string> frame_log() {
    passes_journal().clear();
    frames(1);
    return passes_journal();
  }
  size_t updates() { return engine->scene().pass_size(kUpdateCallIn); }
};

// A: probe; B (idle only) with hidden child C (probe); D: probe that acts on others.
const char* kScene = R"({"objects": [
  {"name": "A", "components": [{"type": "PassProbe", "label": "a"}, {"type": "IdleProbe"}]},
  {"name": "B", "components": [{"type": "IdleProbe"}], "children": [
    {"name": "C", "active": false, "components": [{"type": "PassProbe", "label": "c"}]}
  ]},
  {"name": "D", "components": [{"type": "PassProbe", "label": "d"}]}
]})";

using Log = std::vector<std::string>;

TEST_F(FramePasses, IdleComponentsAreNeverInAPass) {
  load_json("passes", kScene);
  EXPECT_EQ(updates(), 2u);  // a and d; the idle ones and hidden c are not visited
  EXPECT_EQ(engine->scene().pass_size(kLateUpdateCallIn), 2u);
  EXPECT_EQ(engine->scene().pass_size(kFixedUpdateCallIn), 0u);
  EXPECT_EQ(frame_log(), (Log{"a.update", "d.update", "a.late", "d.late"}));
}

TEST_F(FramePasses, ShowAndHideKeepSceneOrder) {
  load_json("passes", kScene);
  find("/A")->set_active(false);
  EXPECT_EQ(frame_log(), (Log{"d.update", "d.late"}));
  find("/A")->set_active(true);
  find("/B/C")->set_active(true);  // starts at the next frame, then takes its place between a and d
  EXPECT_EQ(frame_log(), (Log{"c.start", "a.update", "c.update", "d.update", "a.late", "c.late", "d.late"}));
  EXPECT_EQ(updates(), 3u);
  find("/B")->set_active(false);
  find("/B")->set_active(true);
  EXPECT_EQ(frame_log(), (Log{"a.update", "c.update", "d.update", "a.late", "c.late", "d.late"}));
}

TEST_F(FramePasses, ChangesDuringAPassActAsInSceneOrder) {
  struct Case {
    const char* what;
    const char* field;
    const char* target;
    Log first, second;
  };
  const Case cases[] = {
      // D hides A, which already ran this pass; A's late_update is skipped.
      {"hide earlier", "hide", "/A", {"a.update", "d.update", "d.late"}, {"d.update", "d.late"}},
      // A hides D before D's turn.
      {"hide later", "hide", "/D", {"a.update", "a.late"}, {"a.update", "a.late"}},
      // A added to D: the new one waits for the next frame's start.
      {"add", "add_to", "/D", {"a.update", "d.update", "a.late", "d.late"},
       {"a+.start", "a.update", "d.update", "a+.update", "a.late", "d.late", "a+.late"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load_json("passes", kScene);
    GameObject* actor = std::string(c.target) == "/A" ? find("/D") : find("/A");
    auto* probe = actor->get_component<PassProbe>();
    ObjRef target(find(c.target));
    if (std::string(c.field) == "hide") probe->hide = target;
    if (std::string(c.field) == "add_to") probe->add_to = target;
    EXPECT_EQ(frame_log(), c.first);
    EXPECT_EQ(frame_log(), c.second);
  }
}

TEST_F(FramePasses, ShownDuringAPassRunsWhenItsTurnIsStillAhead) {
  load_json("passes", R"({"objects": [
    {"name": "A", "components": [{"type": "PassProbe", "label": "a", "hide": "/C"}]},
    {"name": "C", "components": [{"type": "PassProbe", "label": "c"}]},
    {"name": "D", "components": [{"type": "PassProbe", "label": "d", "show": "/C"}]}
  ]})");
  // A hides C, so C misses the update; D shows it again, after its turn: back in the late pass.
  EXPECT_EQ(frame_log(), (Log{"a.update", "d.update", "a.late", "c.late", "d.late"}));
  find("/A")->get_component<PassProbe>()->show = ObjRef(find("/C"));
  find("/C")->set_active(false);
  EXPECT_EQ(frame_log(), (Log{"a.update", "c.update", "d.update", "a.late", "c.late", "d.late"}));
}

TEST_F(FramePasses, DestroyedAndReplacedScenesLeaveNothingBehind) {
  load_json("passes", kScene);
  find("/D")->destroy();
  EXPECT_EQ(frame_log(), (Log{"a.update", "d.update", "a.late", "d.late"}));  // goes at the frame end
  EXPECT_EQ(updates(), 1u);
  EXPECT_EQ(frame_log(), (Log{"a.update", "a.late"}));
  // A disabled component leaves the passes and comes back in its place.
  find("/A")->get_component<PassProbe>()->set_enabled(false);
  EXPECT_EQ(frame_log(), Log{});
  find("/A")->get_component<PassProbe>()->set_enabled(true);
  EXPECT_EQ(frame_log(), (Log{"a.update", "a.late"}));
  // A requested load replaces every list with the new scene's.
  engine->request_load("startup");
  frames(1);
  load_json("other", R"({"objects": [{"name": "Z", "components": [{"type": "PassProbe", "label": "z"}]}]})");
  EXPECT_EQ(updates(), 1u);
  EXPECT_EQ(frame_log(), (Log{"z.update", "z.late"}));
}

TEST(ComponentPool, BlocksAreAdjacentAlignedAndReusedOnceFree) {
  pool_detail::BlockPool pool(40, 16);
  char* a = static_cast<char*>(pool.take());
  char* b = static_cast<char*>(pool.take());
  char* c = static_cast<char*>(pool.take());
  EXPECT_EQ(b - a, 48);  // rounded up to the alignment, side by side
  EXPECT_EQ(c - b, 48);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
  pool.give(b);
  EXPECT_EQ(pool.take(), b);  // the freed block first
  EXPECT_EQ(static_cast<char*>(pool.take()), c + 48);
  // Past one slab the pool opens another; every block stays distinct.
  std::set<void*> seen{a, b, c};
  for (int i = 0; i < 5000; ++i) EXPECT_TRUE(seen.insert(pool.take()).second);
}

TEST(ComponentPool, HandlesOutliveTheComponentAndFreedSlotsServeNewOnes) {
  std::weak_ptr<PassProbe> left;
  {
    auto first = make_component<PassProbe>();
    first->label = "first";
    left = first;
  }
  EXPECT_TRUE(left.expired());
  std::vector<std::shared_ptr<PassProbe>> many;
  for (int i = 0; i < 3000; ++i) {
    many.push_back(make_component<PassProbe>());
    many.back()->label = std::to_string(i);
  }
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(many[static_cast<size_t>(i)]->label, std::to_string(i));
  EXPECT_TRUE(left.expired());
}

}  // namespace
