// The parking bay: wheel flags follow the tyres, the park button follows the
// front tyre in and the last tyre out, and park() ends the level.
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "game/level/parking_bay_detector.h"
#include "test_support.h"

namespace busline {
namespace {

// Drives the parking bay in a tiny scene by delivering trigger events straight to it, so no bus or
// physics is needed. Each step names a body that enters or leaves, after which the button and the
// four wheel flags are checked. The flags are static members of ParkingBayDetector and outlive a
// scene; loading the scene clears them, which is what lets the cases run one after another. The
// button is wired to the bay's Park handler, so the last test presses it as a player would. It
// starts inactive, so a visible button is the detector's doing.
constexpr const char* kBayScene = R"({"objects": [
  {"name": "Bay", "components": [
    {"type": "BoxCollider", "isTrigger": true, "size": [4, 2, 8]},
    {"type": "stay", "parkbtn": "/Canvas/Park"}]},
  {"name": "T1", "tag": "tyre1"}, {"name": "T2", "tag": "tyre2"},
  {"name": "T3", "tag": "tyre3"}, {"name": "T4", "tag": "tyre4"},
  {"name": "Cone", "tag": "Untagged"},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Park", "active": false, "components": [
      {"type": "UiRect", "size": [200, 80]},
      {"type": "Button", "target": "/Bay", "component": "stay", "handler": "Park"}]}]}
]})";

class BayTest : public testing::GameFixture {
 protected:
  /// "+1" tyre 1 enters, "-3" tyre 3 leaves, "+x"/"-x" the cone; "hide" hides the button by hand.
  void apply(const std::string& step) {
    // The detector is not told about this, so its flags stay as they were and only the button
    // changes.
    if (step == "hide") return find("/Canvas/Park")->set_active(false);
    // The second character picks the body: "+1" gives /T1 and "+x" gives /Cone. Any first
    // character other than '+' counts as leaving.
    const std::string body = step[1] == 'x' ? "/Cone" : "/T" + step.substr(1);
    engine->scene().deliver_trigger(*find("/Bay"), *find(body),
                                    step[0] == '+' ? TriggerPhase::enter : TriggerPhase::exit);
  }
  // Each wheel keeps its own place, with a dash when it is outside: tyres 2 and 3 alone read
  // "-23-".
  std::string flags() const {
    return std::string(ParkingBayDetector::tyre1_in_bay ? "1" : "-") + (ParkingBayDetector::tyre2_in_bay ? "2" : "-") + (ParkingBayDetector::tyre3_in_bay ? "3" : "-") +
           (ParkingBayDetector::tyre4_in_bay ? "4" : "-");
  }
};

struct Step {
  const char* event;
  bool button_shown;
  const char* flags;  ///< wheels inside after the step
};

struct BayCase {
  const char* name;
  std::vector<Step> steps;
};

// Whole sequences are played because the flags alone do not decide the button. "-234" appears
// twice: with the button hidden when tyre 1 was never in, and with it shown when tyre 1 came in
// first and then left.
TEST_F(BayTest, WheelFlagsAndParkButtonFollowTheTyres) {
  const std::vector<BayCase> cases = {
      {"front tyre alone shows the button", {{"+1", true, "1---"}}},
      {"rear tyres without the front one do not",
       {{"+2", false, "-2--"}, {"+3", false, "-23-"}, {"+4", false, "-234"}}},
      {"the button stays while any tyre is inside",
       {{"+1", true, "1---"},
        {"+2", true, "12--"},
        {"+3", true, "123-"},
        {"+4", true, "1234"},
        {"-1", true, "-234"},
        {"-2", true, "--34"},
        {"-3", true, "---4"},
        {"-4", false, "----"}}},
      {"any entry re-shows it while tyre 1 is in", {{"+1", true, "1---"}, {"hide", false, "1---"}, {"+x", true, "1---"}}},
      {"a stray body leaving an empty bay hides it", {{"+1", true, "1---"}, {"-1", false, "----"}, {"-x", false, "----"}}},
      {"a stray body leaving keeps it while a tyre is in", {{"+1", true, "1---"}, {"-x", true, "1---"}}},
      {"a stray body entering alone shows nothing", {{"+x", false, "----"}}},
  };
  for (const BayCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Reloading gives each case an empty bay. The rear-tyre case ends with three flags set, and
    // the next one expects "1---" after its first step.
    load_json("bay", kBayScene);
    for (const Step& s : c.steps) {
      SCOPED_TRACE(s.event);
      apply(s.event);
      EXPECT_EQ(shown("/Canvas/Park"), s.button_shown);
      EXPECT_EQ(flags(), s.flags);
    }
  }
}

TEST_F(BayTest, StartClearsLeftoverFlagsAndTimeScale) {
  // Set before the load to stand for what an earlier scene left behind; set afterwards, they would
  // not test the clearing at start.
  ParkingBayDetector::tyre1_in_bay = ParkingBayDetector::tyre2_in_bay = ParkingBayDetector::tyre3_in_bay = ParkingBayDetector::tyre4_in_bay = true;
  set_time_scale(0.25);
  load_json("bay", kBayScene);
  EXPECT_EQ(flags(), "----");
  EXPECT_DOUBLE_EQ(time_scale(), 1.0);
  // With the leftovers gone, a rear tyre alone must not bring the button up.
  apply("+2");
  EXPECT_FALSE(shown("/Canvas/Park"));
}

TEST_F(BayTest, ParkHidesTheButtonAndCompletesTheLevel) {
  load_json("bay", kBayScene);
  apply("+1");
  ASSERT_TRUE(shown("/Canvas/Park"));
  // An empty string means the script step ran without an error.
  EXPECT_EQ(script("press /Canvas/Park"), "");
  EXPECT_TRUE(LevelController::complete);
  EXPECT_FALSE(shown("/Canvas/Park"));
  // The wheel flags are left to the next scene start.
  EXPECT_EQ(flags(), "1---");
}

}  // namespace
}  // namespace busline
