// Frame order, deferred loads, destroys, sequences and delayed calls.
#include <gtest/gtest.h>

#include "engine/type_builder.h"
#include "test_support.h"

using namespace busline;

namespace {

// Pins down the order in which the engine calls components, using a journal of strings that the
// tests compare with expected lists. Recorder components, placed in small JSON scenes, append a
// labelled line for each call they receive. A test loads a scene, usually clears the journal to
// drop the loading calls, advances a set number of frames and then reads what was written. The
// journal is one static list shared by all the tests here, so the fixture empties it before each
// one.
std::vector<std::string>& journal() {
  static std::vector<std::string> j;
  return j;
}

/// Writes every call-in it receives to the journal, prefixed with its `label`.
class Recorder : public Component {
 public:
  std::string label;
  ObjRef other;
  std::string load_in_update;  ///< scene to request from update, once
  void awake() override { journal().push_back(label + ".awake"); }
  void on_enable() override { journal().push_back(label + ".enable"); }
  void on_disable() override { journal().push_back(label + ".disable"); }
  void start() override { journal().push_back(label + ".start"); }
  void fixed_update() override { journal().push_back(label + ".fixed"); }
  void update() override {
    journal().push_back(label + ".update");
    if (!load_in_update.empty()) {
      // Only asks for the load: the component is still alive afterwards, and the line journalled
      // below proves that the rest of update runs. Emptying the field keeps later updates from
      // asking again.
      load_scene(load_in_update);
      load_in_update.clear();
      journal().push_back(label + ".after_load_request");
    }
  }
  void late_update() override { journal().push_back(label + ".late"); }
  void on_trigger_enter(GameObject& o) override { journal().push_back(label + ".enter:" + o.name()); }
  void on_destroy() override { journal().push_back(label + ".destroy"); }
  void ping() {
    // Turns game time into a frame number at 60 frames a second. Adding 0.5 before the cast rounds
    // to the nearest frame, so a time a hair under 0.5 s still reads 30 and not 29.
    journal().push_back(label + ".ping@" + std::to_string(static_cast<int>(game_time() * 60 + 0.5)));
  }
  // A coroutine with two waits, the first in game time and the second in real time. Started at
  // time 0, it writes its later lines at frames 60 and 90.
  Sequence steps() {
    journal().push_back(label + ".seq0");
    co_await wait(1.0);
    journal().push_back(label + ".seq1@" + std::to_string(static_cast<int>(game_time() * 60 + 0.5)));
    co_await wait_realtime(0.5);
    journal().push_back(label + ".seq2@" + std::to_string(static_cast<int>(game_time() * 60 + 0.5)));
  }
};

}  // namespace

// These strings are the names used in the scenes' JSON and in calls such as invoke("ping"), so
// renaming one here means changing those texts too.
BUSLINE_COMPONENT(Recorder) {
  t.field("label", &Recorder::label);
  t.field("other", &Recorder::other);
  t.field("load_in_update", &Recorder::load_in_update);
  t.handler("ping", &Recorder::ping);
  t.sequence("steps", &Recorder::steps);
}

namespace {

class EngineCore : public busline::testing::GameFixture {
 protected:
  // The base fixture goes first, so the clear also drops anything journalled during its setup,
  // besides the lines left by the previous test.
  void SetUp() override {
    GameFixture::SetUp();
    journal().clear();
  }
  // The path must name an existing object, as the result of find is used without a check.
  Recorder* rec(const std::string& path) { return find(path)->get_component<Recorder>(); }
  bool journal_has(const std::string& s) {
    return std::find(journal().begin(), journal().end(), s) != journal().end();
  }
};

const char* kTwoObjects = R"({"objects": [
  {"name": "A", "components": [{"type": "Recorder", "label": "a"}]},
  {"name": "B", "components": [{"type": "Recorder", "label": "b"}], "children": [
    {"name": "C", "active": false, "components": [{"type": "Recorder", "label": "c"}]}
  ]}
]})";

// Both awake and start have run by the time load_json returns. Showing C later gives only its
// enable at once; its start waits for the next frame.
TEST_F(EngineCore, AwakesAllRunBeforeAnyStartInSceneOrder) {
  load_json("two", kTwoObjects);
  // The hidden object wakes too, but starts only once shown.
  std::vector<std::string> expected = {"a.awake", "a.enable", "b.awake", "b.enable", "c.awake", "a.start", "b.start"};
  EXPECT_EQ(journal(), expected);
  journal().clear();
  find("/B/C")->set_active(true);
  EXPECT_EQ(journal(), std::vector<std::string>{"c.enable"});
  frames(1);
  ASSERT_GE(journal().size(), 2u);
  // Entry 0 is the enable from before the frame, so start is the first call of the frame, ahead
  // even of the fixed updates of A and B.
  EXPECT_EQ(journal()[1], "c.start");
}

TEST_F(EngineCore, FrameRunsPhasesInOrder) {
  load_json("one", R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "label": "a"}]}]})");
  // A delay of 0 still means the next frame: were ping called on the spot, the clear below would
  // erase it and the expected list would lack it. It runs between update and late update.
  rec("/A")->invoke("ping", 0);
  journal().clear();
  frames(1);
  std::vector<std::string> expected = {"a.fixed", "a.update", "a.ping@1", "a.late"};
  EXPECT_EQ(journal(), expected);
}

// The request made in update leaves the old scene running through late update; the swap follows
// within the same frames(1) call.
TEST_F(EngineCore, LoadTakesEffectAtFrameEndAndCodeAfterTheRequestRuns) {
  load_json("one", R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "label": "a", "load_in_update": "startup"}]}]})");
  journal().clear();
  frames(1);
  EXPECT_TRUE(journal_has("a.after_load_request"));
  EXPECT_TRUE(journal_has("a.late"));  // the frame finished in the old scene
  EXPECT_TRUE(journal_has("a.disable"));
  EXPECT_EQ(engine->scene_name(), "startup");
  EXPECT_EQ(find("/A"), nullptr);
}

TEST_F(EngineCore, HiddenObjectGetsNoUpdates) {
  load_json("two", kTwoObjects);
  find("/B")->set_active(false);  // hides B and, through it, C
  journal().clear();
  frames(1);
  EXPECT_TRUE(journal_has("a.update"));
  EXPECT_FALSE(journal_has("b.update"));
  EXPECT_FALSE(find("/B/C")->active_in_hierarchy());
}

TEST_F(EngineCore, DestroyWaitsForTheFrameEndAndHandlesGoEmpty) {
  load_json("two", kTwoObjects);
  ObjRef b(find("/B"));
  ObjRef c(find("/B/C"));
  b.destroy();
  b.destroy();  // again: nothing
  EXPECT_TRUE(b);  // still there until the frame ends
  frames(1);
  EXPECT_FALSE(b);
  EXPECT_FALSE(c);  // children go with their parent
  // Two destroy calls before the frame end still produce a single on_destroy.
  EXPECT_EQ(std::count(journal().begin(), journal().end(), "b.destroy"), 1);
  // Calls through empty handles do nothing.
  b.set_active(true);
  b.destroy();
  EXPECT_FALSE(b.child(0));
  EXPECT_EQ(find("/B"), nullptr);
}

TEST_F(EngineCore, SequenceRunsToFirstWaitAtOnceThenInGameAndRealTime) {
  load_json("one", R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "label": "a"}]}]})");
  journal().clear();
  // Calling steps() makes the sequence, and start_sequence runs it up to its first wait before
  // returning.
  rec("/A")->start_sequence(rec("/A")->steps());
  EXPECT_EQ(journal(), std::vector<std::string>{"a.seq0"});
  // After 59 frames 59/60 s have passed, just short of the wait; the 60th completes it. Another 30
  // frames cover the half second of real time, which the fixture moves along with the frames.
  frames(59);
  EXPECT_FALSE(journal_has("a.seq1@60"));
  frames(1);
  EXPECT_TRUE(journal_has("a.seq1@60"));
  frames(30);
  EXPECT_TRUE(journal_has("a.seq2@90"));
  EXPECT_EQ(engine->scene().live_sequences(), 0u);
}

// Hiding holds back the resumption but not the clock: the one-second wait runs out during the 120
// hidden frames, so the sequence continues on the first shown frame, number 121.
TEST_F(EngineCore, SequencePausesWhileItsObjectIsHidden) {
  load_json("one", R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "label": "a"}]}]})");
  rec("/A")->start_sequence(rec("/A")->steps());
  find("/A")->set_active(false);
  frames(120);
  // rfind with position 0 tests for a prefix, so a resumption at any frame number would be caught.
  EXPECT_FALSE(std::any_of(journal().begin(), journal().end(), [](auto& s) { return s.rfind("a.seq1", 0) == 0; }));
  find("/A")->set_active(true);
  frames(1);
  EXPECT_TRUE(journal_has("a.seq1@121"));
}

TEST_F(EngineCore, SequenceEndsWithTheScene) {
  load_json("one", R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "label": "a"}]}]})");
  rec("/A")->start_sequence(rec("/A")->steps());
  // The load happens at the end of the next frame. The 120 frames after it are twice the pending
  // wait, long enough for a surviving sequence to show itself.
  engine->request_load("startup");
  frames(1);
  frames(120);
  EXPECT_FALSE(std::any_of(journal().begin(), journal().end(), [](auto& s) { return s.rfind("a.seq1", 0) == 0; }));
}

TEST_F(EngineCore, RepeatingDelayedCallAndCancel) {
  load_json("one", R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "label": "a"}]}]})");
  Recorder* a = rec("/A");
  // First call after 0.5 s, then one every 0.25 s: frames 30, 45 and 60 within the first second.
  a->invoke_repeating("ping", 0.5, 0.25);
  EXPECT_TRUE(a->is_invoking("ping"));
  wait(1.0);
  std::vector<std::string> pings;
  for (auto& s : journal())
    if (s.rfind("a.ping", 0) == 0) pings.push_back(s);
  EXPECT_EQ(pings, (std::vector<std::string>{"a.ping@30", "a.ping@45", "a.ping@60"}));
  a->cancel_invoke("ping");
  EXPECT_FALSE(a->is_invoking("ping"));
  journal().clear();
  // Without the cancel, this second would bring four more pings, at frames 75, 90, 105 and 120.
  wait(1.0);
  EXPECT_FALSE(std::any_of(journal().begin(), journal().end(), [](auto& s) { return s.rfind("a.ping", 0) == 0; }));
}

TEST_F(EngineCore, TriggerReachesBothPartiesAndTheRigidBodyCarrier) {
  load_json("bus", R"({"objects": [
    {"name": "Bus", "components": [{"type": "Rigidbody"}, {"type": "Recorder", "label": "bus"}], "children": [
      {"name": "Tyre", "components": [{"type": "SphereCollider", "isTrigger": true}, {"type": "Recorder", "label": "tyre"}]}
    ]},
    {"name": "Bay", "components": [{"type": "BoxCollider", "isTrigger": true}, {"type": "Recorder", "label": "bay"}]}
  ]})");
  journal().clear();
  // Delivers the event directly, with no physics step. The tyre hears it first, then the bus that
  // carries the Rigidbody above it, then the bay, which is told of the tyre and not of the bus.
  engine->scene().deliver_trigger(*find("/Bus/Tyre"), *find("/Bay"), TriggerPhase::enter);
  std::vector<std::string> expected = {"tyre.enter:Bay", "bus.enter:Bay", "bay.enter:Tyre"};
  EXPECT_EQ(journal(), expected);
}

// The parent is moved, turned and hidden, so keeping the world position requires a new local one.
// The small tolerance allows for rounding in the rotation.
TEST_F(EngineCore, ReparentKeepsWorldPositionAndShownState) {
  load_json("tree", R"({"objects": [
    {"name": "P", "position": [10, 0, 0], "rotation": [0, 90, 0], "active": false},
    {"name": "W", "position": [12, 1, 3]}
  ]})");
  GameObject* w = find("/W");
  w->set_parent(find("/P"));
  EXPECT_NEAR(w->position().x, 12, 1e-4);
  EXPECT_NEAR(w->position().y, 1, 1e-4);
  EXPECT_NEAR(w->position().z, 3, 1e-4);
  EXPECT_FALSE(w->active_in_hierarchy());
  EXPECT_EQ(engine->scene().find("/P/W"), w);
}

TEST_F(EngineCore, ComponentsOfATypeFollowAddsAndDestroys) {
  load_json("two", kTwoObjects);
  auto labels = [&] {
    std::string out;
    engine->scene().for_each_component<Recorder>([&](Recorder* r) { out += r->label; });
    return out;
  };
  Scene& scene = engine->scene();
  EXPECT_EQ(labels(), "abc") << "in scene order, hidden ones too";
  EXPECT_EQ(scene.find_component<Recorder>(), rec("/A")) << "the first on a shown object";
  find("/A")->set_active(false);
  EXPECT_EQ(scene.find_component<Recorder>(), rec("/B"));
  // C goes along with B, which leaves A, still hidden, as the only Recorder.
  ObjRef(find("/B")).destroy();
  frames(1);
  EXPECT_EQ(labels(), "a") << "destroyed with their objects";
  EXPECT_EQ(scene.find_component<Recorder>(), rec("/A")) << "none shown: the first at all";
  Recorder* added = scene.create_object("E")->add_component<Recorder>();
  added->label = "e";
  EXPECT_EQ(labels(), "ae") << "added at run time";
  // A comes earlier in the list but is hidden, so the new shown object wins.
  EXPECT_EQ(scene.find_component<Recorder>(), added);
}

// Children are visited before their parent's next sibling, so C under B comes before D. A is
// passed over because it is hidden, and the tag must match in letter case.
TEST_F(EngineCore, FindWithTagReturnsFirstShownInSceneOrder) {
  load_json("tags", R"({"objects": [
    {"name": "A", "tag": "see1", "active": false},
    {"name": "B", "children": [{"name": "C", "tag": "see1"}]},
    {"name": "D", "tag": "see1"}
  ]})");
  EXPECT_EQ(engine->scene().find_with_tag("see1"), find("/B/C"));
  EXPECT_EQ(engine->scene().find_with_tag("SEE1"), nullptr);
}

}  // namespace
