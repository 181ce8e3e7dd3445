// Effects and details on scene objects: puff emitters, the buses' route number, lamp light that
// shows only by night, passengers sitting down in the bus, and the sliding door of the real scene.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/animator.h"
#include "engine/render_components.h"
#include "engine/scene.h"
#include "game/menus/level_selection.h"
#include "game/passengers/seated_pose.h"
#include "game/progress/saved_keys.h"
#include "game/props/destination_display.h"
#include "game/props/night_only.h"
#include "game/props/particles.h"
#include "platform/bullet_physics.h"
#include "test_support.h"

namespace busline {
namespace {

using testing::GameFixture;

// Checks effects by stepping a small inline scene, or the real gameplay scene, and reading the
// resulting transforms, colours and flags. The expected values come either from arithmetic on the
// scene's JSON or from the component's own public settings, so a changed default for a seat gap or
// a leg angle does not break a test. The saved level in the store drives the route sign and is set
// before the gameplay scene loads. Positions are often turned into the bus's axes, because the bus
// may face any way.
class EffectsTest : public GameFixture {
 protected:
  // The arccosine of |w| gives the size of the whole turn, 0 to 180 degrees, and the vector part
  // along the axis gives its sign, flipped when w is negative because q and -q are the same
  // rotation. A turn of -70 about x has x = -0.574 and w = 0.819, which gives 70 and then -70. The
  // fmin keeps rounding just above 1 from making acos return NaN. The result is the angle about
  // the axis only if the turn really is about it.
  static float turned(GameObject* o, Vec3 axis) {
    Quat q = o->local_rotation();
    float angle = 2 * std::acos(std::fmin(1.0f, std::fabs(q.w))) * 57.29578f;
    Vec3 v{q.x, q.y, q.z};
    return dot(v, axis) * (q.w < 0 ? -1 : 1) < 0 ? -angle : angle;
  }
  // World positions in child order, copied out so that they can still be compared after the scene
  // has been loaded again.
  std::vector<Vec3> puff_positions(const std::string& emitter) const {
    std::vector<Vec3> out;
    GameObject* e = find(emitter);
    for (int i = 0; i < e->child_count(); ++i) out.push_back(e->child(i)->position());
    return out;
  }
};

// Four puffs share a lifetime of one second, so they are born a quarter of a second apart. The
// fixed seed is what lets two runs be compared number for number.
const char* kEmitter = R"({"objects": [{"name": "E", "position": [5, 1, 0], "rotation": [0, 90, 0], "components": [
    {"type": "Particles", "velocity": [0, 0, 2], "spread": 0.1, "radius": 0.05, "lifetime": 1.0,
     "start_size": 0.2, "end_size": 1.0, "start_alpha": 0.8, "end_alpha": 0, "seed": 7}],
  "children": [{"name": "A", "components": [{"type": "MeshRenderer", "mesh": "sphere"}]},
               {"name": "B", "components": [{"type": "MeshRenderer", "mesh": "sphere"}]},
               {"name": "C", "components": [{"type": "MeshRenderer", "mesh": "sphere"}]},
               {"name": "D", "components": [{"type": "MeshRenderer", "mesh": "sphere"}]}]}]})";

TEST_F(EffectsTest, PuffsDriftTheEmittersWayGrowFadeAndRepeatExactly) {
  load_json("puffs", kEmitter);
  frames(33);  // no puff at the very end of a life
  const std::vector<Vec3> first = puff_positions("/E");
  // Turned 90 degrees about y, the emitter's forward (+z) is the world's +x.
  for (int i = 0; i < 4; ++i) {
    GameObject* p = find("/E")->child(i);
    // 33 frames are 0.55 s, so the four ages are 0.55, 0.80, 0.05 (1.05 wrapped round) and 0.30.
    // For the first puff that means x = 5 + 2 * 0.55 = 6.1, a scale of 0.64 and an alpha of 0.36.
    const float age = std::fmod(0.55f + i / 4.0f, 1.0f);  // s, staggered a quarter life apart
    SCOPED_TRACE(p->name());
    // The spread acts on the velocity, so the possible error grows with age. The constant part
    // covers the small radius in which puffs are born.
    EXPECT_NEAR(p->position().x, 5 + 2 * age, 0.1f + 0.1f * age);
    EXPECT_NEAR(p->position().z, 0, 0.06f + 0.1f * age);
    EXPECT_NEAR(p->local_scale().x, 0.2f + 0.8f * age, 0.03f);
    EXPECT_NEAR(p->get_component<MeshRenderer>()->color.a, 0.8f * (1 - age), 0.03f);
  }
  // Another run of the same scene shows the very same puffs.
  load_json("puffs", kEmitter);
  frames(33);
  const std::vector<Vec3> again = puff_positions("/E");
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_FLOAT_EQ(first[i].x, again[i].x);
    EXPECT_FLOAT_EQ(first[i].y, again[i].y);
    EXPECT_FLOAT_EQ(first[i].z, again[i].z);
  }
  // A new life starts back at the emitter, with a spread of its own.
  frames(60);
  // Sixty frames are exactly one lifetime, so each puff is back at the age it had in the first
  // list and its x must nearly match. Only the random sideways part, world z here, may differ.
  const std::vector<Vec3> later = puff_positions("/E");
  for (size_t i = 0; i < first.size(); ++i) EXPECT_NEAR(later[i].x, first[i].x, 0.3f);
  EXPECT_NE(later[0].z, first[0].z) << "each life draws its own spread";
}

TEST_F(EffectsTest, PuffsAreLeftBehindByAMovingEmitter) {
  load_json("puffs", kEmitter);
  frames(1);
  GameObject* a = find("/E/A");
  const Vec3 born = a->position();
  find("/E")->set_position({5, 1, 20});  // the bus drives on; a puff in mid-life stays where it was born
  frames(1);
  // The puffs are children of the emitter and would be carried 20 units along if nothing held them
  // in the world. One frame of their own drift is only 2 / 60 = 0.03.
  EXPECT_LT(distance(a->position(), born), 0.2f);
}

TEST_F(EffectsTest, RouteNumberLightsTheSegmentsOfTheSavedLevel) {
  const std::string digit = R"({"name": "%", "children": [
      {"name": "a", "components": [{"type": "MeshRenderer"}]}, {"name": "b", "components": [{"type": "MeshRenderer"}]},
      {"name": "c", "components": [{"type": "MeshRenderer"}]}, {"name": "d", "components": [{"type": "MeshRenderer"}]},
      {"name": "e", "components": [{"type": "MeshRenderer"}]}, {"name": "f", "components": [{"type": "MeshRenderer"}]},
      {"name": "g", "components": [{"type": "MeshRenderer"}]}]})";
  // Fills the template's only percent sign with the holder's name. It works on a copy, so the
  // template can serve for both digits.
  auto named = [&](const char* n) {
    std::string d = digit;
    d.replace(d.find('%'), 1, n);
    return d;
  };
  const std::string scene = R"({"objects": [{"name": "Sign", "components": [{"type": "DestinationDisplay",
      "digits": ["/Sign/T", "/Sign/U"]}], "children": [)" + named("T") + "," + named("U") + "]}]}";
  struct Case {
    int level;
    const char* tens;   // lit segments, a to g
    const char* units;
  };
  // A leading zero is left dark: level 6 lights no tens segment, while level 0 still shows a 0 in
  // the units. Level 17 lights b and c for the 1 and a, b and c for the 7.
  const Case cases[] = {{6, "", "acdefg"}, {10, "bc", "abcdef"}, {17, "bc", "abc"}, {38, "abcdg", "abcdefg"},
                        {40, "bcfg", "abcdef"}, {41, "bcfg", "bc"}, {29, "abdeg", "abcdfg"}, {0, "", "abcdef"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    store->set_int(keys::Level, c.level);
    load_json("sign", scene);
    frames(1);
    const auto* d = find("/Sign")->get_component<DestinationDisplay>();
    EXPECT_EQ(d->shown(), c.level);
    for (const char* holder : {"T", "U"}) {
      const std::string lit = holder[0] == 'T' ? c.tens : c.units;
      for (char s = 'a'; s <= 'g'; ++s) {
        const Color col = find(std::string("/Sign/") + holder + "/" + s)->get_component<MeshRenderer>()->color;
        // Unlit segments are compared too, so a segment left on by mistake fails as well as a
        // missing one.
        const bool on = lit.find(s) != std::string::npos;
        EXPECT_EQ(col, on ? d->lit : d->unlit) << holder << " segment " << s;
      }
    }
  }
  // A changed level shows at the next frame.
  store->set_int(keys::Level, 3);
  frames(1);
  EXPECT_EQ(find("/Sign")->get_component<DestinationDisplay>()->shown(), 3);
}

TEST_F(EffectsTest, LampLightShowsOnlyUnderTheNightSky) {
  load_json("lamps", R"({"objects": [
      {"name": "Day", "components": [{"type": "SkyMaterial", "initial": true}]},
      {"name": "Night", "components": [{"type": "SkyMaterial", "stars": true}]},
      {"name": "Pool", "components": [{"type": "MeshRenderer", "mesh": "cylinder", "emissive": true}, {"type": "NightOnly"}]}]})");
  // This pointer stays good through the test because only the sky changes and the scene is not
  // loaded again.
  auto* pool = find("/Pool")->get_component<MeshRenderer>();
  frames(1);
  EXPECT_FALSE(pool->enabled()) << "by day";
  engine->scene().set_skybox(find("/Night")->get_component<SkyMaterial>());
  frames(1);
  EXPECT_TRUE(pool->enabled()) << "by night";
  engine->scene().set_skybox(find("/Day")->get_component<SkyMaterial>());
  frames(1);
  EXPECT_FALSE(pool->enabled()) << "day again";
}

TEST_F(EffectsTest, PassengerSitsAtTheSeatAndStandsToWalkOff) {
  load_json("seat", R"({"objects": [{"name": "Bus", "position": [0, 0, 0], "children": [
      {"name": "Seat", "position": [0.5, 0, 1.5]},
      {"name": "P", "position": [0.5, 0, 3.0], "components": [
          {"type": "Animator", "motion": "walk", "parameter": "walk"}, {"type": "SeatedPose"}],
       "children": [{"name": "Figure", "children": [{"name": "LegL"}, {"name": "LegR"}, {"name": "ArmL"},
                                                    {"name": "ArmR"}]},
                    {"name": "Head", "position": [0, 1.9, 0]}]}]}]})");
  GameObject* p = find("/Bus/P");
  auto* pose = p->get_component<SeatedPose>();
  // The passenger stands 1.5 units behind the seat point's z at first, too far to sit. The move to
  // z = 1.6 below leaves a gap of 0.1, which is close enough.
  frames(2);
  EXPECT_FALSE(pose->seated()) << "still walking up the aisle";
  EXPECT_FLOAT_EQ(find("/Bus/P/Head")->local_position().y, 1.9f);
  p->set_local_position({0.5f, 0, 1.6f});
  frames(2);
  ASSERT_TRUE(pose->seated());
  EXPECT_NEAR(turned(find("/Bus/P/Figure/LegL"), {1, 0, 0}), -pose->leg_angle, 0.1f) << "legs forward";
  EXPECT_NEAR(turned(find("/Bus/P/Figure/LegR"), {1, 0, 0}), -pose->leg_angle, 0.1f);
  EXPECT_NEAR(turned(find("/Bus/P/Figure/ArmL"), {1, 0, 0}), -pose->arm_angle, 0.1f);
  EXPECT_NEAR(find("/Bus/P/Figure")->local_position().y, -pose->hip_drop, 1e-4f);
  // The head is a sibling of the figure, not its child, so it does not come down with the body and
  // has to be lowered by the same hip drop.
  EXPECT_NEAR(find("/Bus/P/Head")->local_position().y, 1.9f - pose->hip_drop, 1e-4f);
  // The walk animator's pose stays underneath: walking off, the passenger stands again.
  p->get_component<Animator>()->set_bool("walk", true);
  p->set_local_position({1.9f, 0, 4.0f});
  frames(2);
  EXPECT_FALSE(pose->seated());
  EXPECT_FLOAT_EQ(find("/Bus/P/Figure")->local_position().y, 0);
  EXPECT_FLOAT_EQ(find("/Bus/P/Head")->local_position().y, 1.9f);
  // A leg still held in the seated pose stands at -leg_angle and would make this sum zero. More
  // than 30 degrees away from that means the animator has the leg again.
  EXPECT_GT(std::fabs(turned(find("/Bus/P/Figure/LegL"), {1, 0, 0}) + pose->leg_angle), 30);
}

TEST_F(EffectsTest, RidersAtTheOneSeatPointEachTakeASeatFacingTheFront) {
  // Three riders on one seat point of a bus turned to face +x; each walker faces somewhere else.
  std::string riders;
  // The riders get yaws of -30, 10 and 50 degrees inside the bus, so none of them faces forward by
  // chance before sitting down.
  for (int i = 0; i < 3; ++i)
    riders += std::string(i ? "," : "") + R"({"name": "P)" + std::to_string(i) + R"(", "position": [0.5, 0, 1.5],
        "rotation": [0, )" + std::to_string(40 * i - 30) + R"(, 0], "components": [{"type": "SeatedPose"}],
        "children": [{"name": "Figure"}, {"name": "Head", "position": [0, 1.9, 0]}]})";
  load_json("seats", R"({"objects": [{"name": "Bus", "rotation": [0, 90, 0], "children": [
      {"name": "Seat", "position": [0.5, 0, 1.5]}, )" + riders + "]}]}");
  frames(1);
  GameObject* bus = find("/Bus");
  auto in_bus = [&](const std::string& path) {
    // Undoes the bus's quarter turn, so the results can be compared with the seat's local 0.5 and
    // 1.5. In world axes, across and along the bus would be swapped.
    return bus->rotation().inverse().rotate(find(path)->position() - bus->position());
  };
  const SeatedPose* pose = find("/Bus/P0")->get_component<SeatedPose>();
  const Vec3 p0 = in_bus("/Bus/P0/Figure"), p1 = in_bus("/Bus/P1/Figure"), p2 = in_bus("/Bus/P2/Figure");
  EXPECT_NEAR(p0.x, 0.5f, 1e-3f);
  EXPECT_NEAR(p0.z, 1.5f, 1e-3f);
  EXPECT_NEAR(p1.x, 0.5f - pose->seat_gap_across, 1e-3f) << "across the aisle";
  EXPECT_NEAR(p1.z, 1.5f, 1e-3f);
  EXPECT_NEAR(p2.x, 0.5f, 1e-3f);
  EXPECT_NEAR(p2.z, 1.5f - pose->row_pitch, 1e-3f) << "one row back";
  for (const char* p : {"/Bus/P0", "/Bus/P1", "/Bus/P2"}) {
    SCOPED_TRACE(p);
    const Vec3 ahead = find(std::string(p) + "/Figure")->forward();
    // Both vectors have length one, so a dot product of 1 means the same direction.
    EXPECT_NEAR(dot(ahead, bus->forward()), 1.0f, 1e-3f) << "faces the way the bus drives";
    EXPECT_NEAR(in_bus(std::string(p) + "/Head").y, 1.9f - pose->hip_drop, 1e-3f);
    const Vec3 head = in_bus(std::string(p) + "/Head"), body = in_bus(std::string(p) + "/Figure");
    EXPECT_NEAR(head.x, body.x, 1e-3f) << "the head goes with the body";
    EXPECT_NEAR(head.z, body.z, 1e-3f);
  }
}

TEST_F(EffectsTest, OutsideTheBusAPassengerNeverSits) {
  load_json("seat", R"({"objects": [{"name": "Stop", "children": [{"name": "Seat"},
      {"name": "P", "components": [{"type": "SeatedPose"}]}]},
      {"name": "Q", "components": [{"type": "SeatedPose"}]}]})");
  frames(2);
  // A parent with a "Seat" point counts; an object at the scene's root has none.
  EXPECT_TRUE(find("/Stop/P")->get_component<SeatedPose>()->seated());
  EXPECT_FALSE(find("/Q")->get_component<SeatedPose>()->seated());
}

TEST_F(EffectsTest, PassengersWhoBoardedSitInTheBusTheyRide) {
  // The real bus on the real physics, through level 6's first stop.
  EngineServices s = base_services();
  // The factory has to be in place before the engine is restarted with these services, and the
  // scene must be loaded after that to run on Bullet.
  s.make_physics = [](Scene&) { return std::make_unique<BulletPhysics>(); };
  restart_engine(std::move(s));
  store->set_int(keys::Level, 6);
  *LevelSelection::level_flag(6) = true;
  load("gameplay");
  frames(2);
  ASSERT_EQ(script("drive 40"), "");
  GameObject* bus = find("/Buses/Bus0");
  int riders = 0, seated = 0;
  for (int i = 0; i < bus->child_count(); ++i)
    if (const auto* pose = bus->child(i)->get_component<SeatedPose>()) {
      // Only direct children of the bus count, since boarding is what makes a walker one. Without
      // the check that there are any, a bus with no riders would pass with zero equal to zero.
      ++riders;
      seated += pose->seated();
    }
  EXPECT_GT(riders, 0) << "the stop's walkers ride with the bus";
  EXPECT_EQ(seated, riders);
}

TEST_F(EffectsTest, EveryBusDoorSlidesBackAlongTheBodyWithoutTurning) {
  store->set_int(keys::Level, 6);
  load("gameplay");
  frames(2);
  for (int b = 0; b < 7; ++b) {
    const std::string bus = "/Buses/Bus" + std::to_string(b);
    SCOPED_TRACE(bus);
    GameObject* o = find(bus);
    // Each bus is shown for its own turn and hidden again at the end, so its door can animate
    // while it is being looked at.
    o->set_active(true);
    GameObject* leaf = find(bus + "/Bus_Doors/Door");
    const Vec3 closed = leaf->position();
    const Quat turn = leaf->rotation();
    find(bus + "/Bus_Doors")->get_component<Animator>()->set_bool("doors", true);
    wait(1.0);
    // Seen in the bus's axes, negative z is towards the rear and positive x is out of the body on
    // the door's side, whichever way the bus is parked.
    const Vec3 open = o->rotation().inverse().rotate(leaf->position() - closed);  // in the bus's axes
    EXPECT_LT(open.z, -0.85f) << "slid back";
    EXPECT_GT(open.x, 0.05f) << "stepped out of the body";
    const Quat now = leaf->rotation();
    // The four-part product of two equal rotations is 1 or -1, hence the fabs. The tolerance of
    // 1e-4 lets through a turn of about 1.6 degrees at most.
    EXPECT_NEAR(std::fabs(turn.x * now.x + turn.y * now.y + turn.z * now.z + turn.w * now.w), 1.0f, 1e-4f)
        << "no swing";
    find(bus + "/Bus_Doors")->get_component<Animator>()->set_bool("doors", false);
    wait(1.0);
    // Compared in world space, so this also relies on the bus itself standing still through both
    // waits.
    EXPECT_LT(distance(leaf->position(), closed), 1e-3f) << "closed again";
    o->set_active(false);
  }
}

}  // namespace
}  // namespace busline
