// Moving bodies are drawn between their last two physics steps, and the chase camera follows the
// drawn bus; nothing the game reads changes, so runs are the same with the blending on or off.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "engine/physics.h"
#include "engine/render_poses.h"
#include "game/menus/level_selection.h"
#include "game/progress/saved_keys.h"
#include "platform/bullet_physics.h"
#include "platform/chase_camera.h"
#include "platform/scene_renderer.h"
#include "test_support.h"

namespace busline {
namespace {

constexpr const char* kBody = R"({"objects": [
  {"name": "Bus", "position": [0, 0, 0], "components": [{"type": "Rigidbody"}], "children": [
    {"name": "Roof", "position": [0, 3, 2], "components": [{"type": "MeshRenderer", "mesh": "box"}]}]},
  {"name": "House", "position": [5, 0, 5], "components": [{"type": "MeshRenderer", "mesh": "box"}]}
]})";

class RenderPosesTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    load_json("poses", kBody);
  }
  /// One physics step as the engine runs it, the step itself moving the bus to `to`, turned `yaw` degrees.
  void step_to(Vec3 to, float yaw, float alpha) {
    poses.begin_frame(engine->scene());
    poses.before_step();
    find("/Bus")->set_position(to);
    find("/Bus")->set_rotation(Quat::axis_angle({0, 1, 0}, yaw));
    poses.after_steps(alpha);
  }
  RenderPoses poses;
};

TEST_F(RenderPosesTest, BodyAndItsChildrenAreDrawnBetweenTheLastTwoSteps) {
  struct Case {
    float alpha;
    float x;    // drawn bus position along x
    float yaw;  // drawn bus heading, degrees
  };
  const Case cases[] = {{0, 0, 0}, {0.25f, 0.5f, 10}, {0.5f, 1, 20}, {1, 2, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alpha);
    load_json("poses", kBody);
    poses.clear();
    step_to({0, 0, 0}, 0, 0);  // the first step it is seen in: nothing to blend from yet
    step_to({2, 0, 0}, 40, c.alpha);
    const DrawPose bus = poses.pose_of(*find("/Bus"));
    EXPECT_NEAR(bus.position.x, c.x, 1e-4);
    EXPECT_NEAR(bus.rotation.to_euler().y, c.yaw, 0.1);  // a normalised blend, not quite even in angle
    // A child keeps its place on the drawn body: 3 up and 2 ahead of its drawn origin.
    const DrawPose roof = poses.pose_of(*find("/Bus/Roof"));
    const Vec3 expected = bus.position + bus.rotation.rotate({0, 3, 2});
    EXPECT_NEAR(distance(roof.position, expected), 0, 1e-4);
    // The game still sees the stepped transforms, and still objects stand where they are.
    EXPECT_EQ(find("/Bus")->position(), (Vec3{2, 0, 0}));
    EXPECT_EQ(poses.pose_of(*find("/House")).position, (Vec3{5, 0, 5}));
  }
}

TEST_F(RenderPosesTest, FramesWithoutAStepMoveOnAndATeleportIsDrawnWhereItLands) {
  step_to({0, 0, 0}, 0, 0);
  step_to({1, 0, 0}, 0, 0.2f);
  EXPECT_NEAR(poses.pose_of(*find("/Bus")).position.x, 0.2f, 1e-5);
  // A short frame with no step: the same two poses, further between them.
  poses.begin_frame(engine->scene());
  poses.after_steps(0.7f);
  EXPECT_NEAR(poses.pose_of(*find("/Bus")).position.x, 0.7f, 1e-5);
  // The game puts the bus elsewhere after the steps (a reset to a start point): drawn there at once.
  find("/Bus")->set_position({50, 0, 0});
  EXPECT_EQ(poses.pose_of(*find("/Bus")).position, (Vec3{50, 0, 0}));
  // Hidden and shown again far away: no blend across the jump.
  find("/Bus")->set_active(false);
  step_to({50, 0, 0}, 0, 0.5f);
  find("/Bus")->set_active(true);
  step_to({80, 0, 0}, 0, 0.5f);
  EXPECT_EQ(poses.pose_of(*find("/Bus")).position, (Vec3{80, 0, 0}));
  // Switched off: the stepped pose.
  step_to({90, 0, 0}, 0, 0.5f);
  EXPECT_NEAR(poses.pose_of(*find("/Bus")).position.x, 85, 1e-4);
  poses.enabled = false;
  EXPECT_EQ(poses.pose_of(*find("/Bus")).position, (Vec3{90, 0, 0}));
}

TEST_F(RenderPosesTest, ACameraRigsDrawnPoseCarriesWhatHangsUnderIt) {
  // A rig (here the bus object stands in for it) placed by its camera code for this frame: its
  // children, such as the stop cameras on the stop rig, are drawn with it.
  poses.begin_frame(engine->scene());
  poses.after_steps(0);
  poses.set_override(*find("/Bus"), {{10, 0, 0}, Quat::axis_angle({0, 1, 0}, 90)});
  EXPECT_NEAR(distance(poses.pose_of(*find("/Bus")).position, {10, 0, 0}), 0, 1e-5);
  // 3 up and 2 ahead, ahead now being +x.
  EXPECT_NEAR(distance(poses.pose_of(*find("/Bus/Roof")).position, {12, 3, 0}), 0, 1e-4);
  EXPECT_EQ(poses.pose_of(*find("/House")).position, (Vec3{5, 0, 5}));
  // The next frame forgets it.
  poses.begin_frame(engine->scene());
  EXPECT_EQ(poses.pose_of(*find("/Bus/Roof")).position, (Vec3{0, 3, 2}));
}

TEST_F(RenderPosesTest, TheRendererDrawsMeshesLightsAndCameraAtTheirDrawnPoses) {
  step_to({0, 0, 0}, 0, 0);
  step_to({4, 0, 0}, 0, 0.5f);
  SceneRenderer r(nullptr, nullptr, nullptr);
  r.poses = &poses;
  FrameDrawList f = r.build(engine->scene(), 640, 360, 0);
  ASSERT_EQ(f.meshes.size(), 2u);
  // Column-major world matrices: the translation is in the last column.
  EXPECT_NEAR(f.meshes[0].world[12], 2, 1e-4);  // the roof, carried halfway with its bus
  EXPECT_NEAR(f.meshes[1].world[12], 5, 1e-4);  // the house, where it stands
  r.poses = nullptr;
  f = r.build(engine->scene(), 640, 360, 0);
  EXPECT_NEAR(f.meshes[0].world[12], 4, 1e-4);
}

/// Every object's world transform and the saved keys, to the bit.
std::string fingerprint(Engine& engine, PrefsStore& store) {
  std::ostringstream out;
  for (const auto& o : engine.scene().objects()) {
    const Vec3 p = o->position();
    const Quat q = o->rotation();
    float v[7] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w};
    unsigned bits[7];
    std::memcpy(bits, v, sizeof v);
    out << o->path();
    for (unsigned b : bits) out << ' ' << b;
    out << '\n';
  }
  for (const char* k : {keys::Points, keys::Level}) out << k << '=' << store.get_int(k) << '\n';
  out << "l5=" << store.get_int("l5") << " scene=" << engine.scene_name() << '\n';
  return out.str();
}

class InterpolatedRun : public testing::GameFixture {
 protected:
  /// A fresh engine with real physics; `blend` says whether drawing blends between steps.
  void restart(bool blend) {
    ProcessFlags::reset_all();
    LevelController::instance = {};
    store = std::make_unique<PrefsStore>(dir.path() / (blend ? "on.txt" : "off.txt"));
    EngineServices s = base_services();
    s.make_physics = [](Scene&) { return std::make_unique<BulletPhysics>(); };
    // Drawing that only looks: it records whether the bus was drawn off its stepped pose.
    s.render = [this](Scene& scene) {
      if (GameObject* bus = scene.find("/Buses/Bus0"))
        if (engine->render_poses().active() && !(engine->render_poses().pose_of(*bus).position == bus->position()))
          ++blended_frames;
    };
    restart_engine(std::move(s));
    engine->render_poses().enabled = blend;
    blended_frames = 0;
  }
  int blended_frames = 0;
};

TEST_F(InterpolatedRun, AScriptedLevelRunSavesAndMovesTheSameWithBlendingOnOrOff) {
  const std::string run = R"(set key level 1
set flag levelselection.lvl1 true
load gameplay
frames 2
hold up 5
expect field @gameplay.BUSES_GAMEPLAY[0] Vehicle speed_kmh >8
hold right 0.5
hold down 2
wait 1
expect scene gameplay
)";
  std::string prints[2];
  for (int on = 0; on < 2; ++on) {
    SCOPED_TRACE(on ? "blending" : "stepped");
    restart(on == 1);
    EXPECT_EQ(script(run), "");
    prints[on] = fingerprint(*engine, *store);
  }
  EXPECT_EQ(prints[0], prints[1]);
}

TEST_F(InterpolatedRun, FramesOffSixtyHertzDriveTheSameAndTheDrawnBusMovesBetweenSteps) {
  // Display rates that do not divide 60: 144 Hz, 75 Hz and an uneven software-GL frame.
  const double frame_lengths[] = {1.0 / 144, 1.0 / 75, 1.0 / 37};
  std::string prints[2];
  int blended[2] = {0, 0};
  for (int on = 0; on < 2; ++on) {
    SCOPED_TRACE(on ? "blending" : "stepped");
    restart(on == 1);
    *LevelSelection::level_flag(5) = true;
    store->set_int(keys::Level, 5);
    load("gameplay");
    frames(2);
    for (int i = 0; i < 2400 && engine->scene_name() == "gameplay"; ++i) {
      if (GameObject* bus = find("/Buses/Bus0"))
        if (auto* v = bus->get_component<Vehicle>()) {
          v->autopilot = true;
          v->input = DriveInput{1, 0, 0, false};
        }
      engine->frame(frame_lengths[i % 3]);
    }
    prints[on] = fingerprint(*engine, *store);
    blended[on] = blended_frames;
  }
  EXPECT_EQ(prints[0], prints[1]);
  EXPECT_EQ(blended[0], 0);
  EXPECT_GT(blended[1], 100);
}

TEST_F(InterpolatedRun, TheDrawnChaseCameraFollowsTheDrawnBusWithoutSteps) {
  restart(true);
  *LevelSelection::level_flag(5) = true;
  store->set_int(keys::Level, 5);
  load("gameplay");
  frames(2);
  auto* cam = engine->scene().find_component<ChaseCamera>();
  ASSERT_NE(cam, nullptr);
  GameObject* bus = find("/Buses/Bus0");
  ASSERT_NE(bus, nullptr);
  // Up to speed first, then 144 Hz frames, on which physics moves the bus only now and then.
  auto drive = [&](double dt) {
    auto* v = bus->get_component<Vehicle>();
    v->autopilot = true;
    v->input = DriveInput{1, 0, 0, false};
    engine->frame(dt);
  };
  for (int i = 0; i < 240; ++i) drive(1.0 / 60);
  RenderPoses& poses = engine->render_poses();
  for (int view : {0, 1}) {
    SCOPED_TRACE(view == 0 ? "behind the bus" : "driver's seat");
    cam->view = view;
    drive(1.0 / 60);
    Vec3 last = poses.pose_of(cam->game_object()).position;
    double least = 1e9, most = 0, worst_aim = 0;
    int frames_without_step = 0;
    for (int i = 0; i < 144; ++i) {
      const Vec3 bus_before = bus->position();
      drive(1.0 / 144);
      if (bus->position() == bus_before) ++frames_without_step;
      const DrawPose drawn = poses.pose_of(cam->game_object());
      const double moved = distance(drawn.position, last);
      least = std::min(least, moved);
      most = std::max(most, moved);
      last = drawn.position;
      if (view == 0) {
        // It looks at the drawn bus, not at where the last step left it.
        const Vec3 look = poses.pose_of(*bus).position + Vec3{0, cam->look_height, 0};
        const Vec3 f = drawn.rotation.rotate({0, 0, 1});
        worst_aim = std::max(worst_aim, static_cast<double>(length(cross(f, normalize(look - drawn.position)))));
      }
    }
    EXPECT_GT(frames_without_step, 60);  // the case this is about: most frames run no physics step
    // Stepped, a frame without a physics step leaves the seat where it was and the next one moves
    // it a whole step; drawn, every frame moves it about the same.
    EXPECT_GT(least, 0.0);
    EXPECT_LT(most, 2.5 * least);
    EXPECT_LT(worst_aim, 1e-3);
  }
}

}  // namespace
}  // namespace busline
