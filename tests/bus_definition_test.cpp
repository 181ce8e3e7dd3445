// The bus definition: every value settable from a scene, bad values refused with their place,
// and the Bullet bus built from exactly what the scene gave.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics.h"
#include "engine/scene.h"
#include "engine/scene_loader.h"
#include "platform/bullet_physics.h"
#include "bullet_fixture.h"

using namespace busline;

namespace {

// Checks a bus's tuning from JSON text to the running Bullet vehicle. The load tests wrap a tuning
// snippet in a minimal scene, pass it to SceneLoader::load_text, and then look either at the
// Vehicle inside the returned scene or at the exact error list. The fixture test goes further: it
// runs loaded scenes for some frames and compares the platform's vehicle with the component it was
// built from. The last test needs no scene and checks the steering lock arithmetic on a
// BusDefinition filled in by hand.
std::string bus_scene(const std::string& tuning) {
  return R"({"objects": [{"name": "Bus", "components": [{"type": "Rigidbody", "mass": 12000},
            {"type": "Vehicle", "tuning": )" + tuning + "}]}]}";
}

// The pointer leads into the scene held by the result, so callers keep that result in a named
// variable for as long as they read the vehicle. A refused load or an absent bus gives null, which
// callers assert on before reading any value.
const Vehicle* loaded_vehicle(const SceneLoadResult& r) {
  if (!r.scene) return nullptr;
  GameObject* bus = r.scene->find("/Bus");
  return bus ? bus->get_component<Vehicle>() : nullptr;
}

// Pairs a JSON key with a pointer to member, so one loop can read the same field from the defaults
// and from a loaded vehicle.
struct NumberCase {
  const char* key;
  float BusDefinition::*member;
  float value;  ///< in range, and unlike the default
};

// Every number of the definition, under the name a scene gives it.
const NumberCase kEveryNumber[] = {
    {"mass", &BusDefinition::mass, 9000},
    {"wheel_radius", &BusDefinition::wheel_radius, 0.55f},
    {"max_engine_force", &BusDefinition::max_engine_force, 8000},
    {"max_brake_force", &BusDefinition::max_brake_force, 12000},
    {"max_steer_degrees", &BusDefinition::max_steer_degrees, 30},
    {"top_speed_kmh", &BusDefinition::top_speed_kmh, 50},
    {"reverse_speed_kmh", &BusDefinition::reverse_speed_kmh, 12},
    {"chassis_lift", &BusDefinition::chassis_lift, 0.8f},
    {"wheel_half_track", &BusDefinition::wheel_half_track, 1.1f},
    {"front_axle_z", &BusDefinition::front_axle_z, 3.6f},
    {"rear_axle_z", &BusDefinition::rear_axle_z, -3.1f},
    {"suspension_top_y", &BusDefinition::suspension_top_y, 0.2f},
    {"suspension_rest_length", &BusDefinition::suspension_rest_length, 0.45f},
    {"suspension_max_travel", &BusDefinition::suspension_max_travel, 0.3f},
    {"suspension_stiffness", &BusDefinition::suspension_stiffness, 30},
    {"damping_compression", &BusDefinition::damping_compression, 2.2f},
    {"damping_relaxation", &BusDefinition::damping_relaxation, 2.8f},
    {"max_suspension_force", &BusDefinition::max_suspension_force, 250000},
    {"friction_slip", &BusDefinition::friction_slip, 1.8f},
    {"roll_influence", &BusDefinition::roll_influence, 0.1f},
    {"reverse_force_ratio", &BusDefinition::reverse_force_ratio, 0.5f},
    {"handbrake_force", &BusDefinition::handbrake_force, 18000},
    {"rolling_resistance", &BusDefinition::rolling_resistance, 900},
    {"steer_degrees_at_top_speed", &BusDefinition::steer_degrees_at_top_speed, 10},
    {"steer_rate_degrees", &BusDefinition::steer_rate_degrees, 70},
    {"reverse_switch_kmh", &BusDefinition::reverse_switch_kmh, 2.5f},
};

// Loads one scene per key and compares the whole table each time, which catches a key wired to the
// wrong field as well as one that is ignored. A final load with all keys together shows that they
// do not disturb one another.
TEST(BusDefinitionLoad, EveryValueIsSetFromTheSceneAndTheRestKeepTheirDefaults) {
  const BusDefinition defaults;
  // The half extents are three numbers in one value, so they cannot sit in the table of floats.
  // Writing them first also lets each later key be appended with a leading comma.
  std::string all = "{\"half_extents\": [1.3, 1.6, 6]";
  for (const NumberCase& c : kEveryNumber) {
    SCOPED_TRACE(c.key);
    // A table value equal to the default would pass even if the loader ignored the key, so the row
    // has to differ before it proves anything.
    ASSERT_NE(defaults.*(c.member), c.value);
    // std::to_string writes six decimals, so 0.55f goes into the scene as 0.550000. The loaded
    // values are therefore compared with EXPECT_FLOAT_EQ, not bit for bit.
    all += ", \"" + std::string(c.key) + "\": " + std::to_string(c.value);
    // One key alone changes that value only.
    SceneLoadResult one = SceneLoader::load_text("bus.json", bus_scene("{\"" + std::string(c.key) + "\": " +
                                                                       std::to_string(c.value) + "}"), "bus");
    const Vehicle* v = loaded_vehicle(one);
    ASSERT_NE(v, nullptr) << (one.errors.empty() ? "" : one.errors.front());
    // The changed row is recognised by its address, so both loops must walk the same array by
    // reference; copies would never compare equal.
    for (const NumberCase& other : kEveryNumber)
      EXPECT_FLOAT_EQ(v->tuning.*(other.member), &other == &c ? c.value : defaults.*(other.member)) << other.key;
  }
  all += "}";
  SceneLoadResult r = SceneLoader::load_text("bus.json", bus_scene(all), "bus");
  const Vehicle* v = loaded_vehicle(r);
  ASSERT_NE(v, nullptr) << (r.errors.empty() ? "" : r.errors.front());
  for (const NumberCase& c : kEveryNumber) EXPECT_FLOAT_EQ(v->tuning.*(c.member), c.value) << c.key;
  EXPECT_FLOAT_EQ(v->tuning.half_extents.x, 1.3f);
  EXPECT_FLOAT_EQ(v->tuning.half_extents.y, 1.6f);
  EXPECT_FLOAT_EQ(v->tuning.half_extents.z, 6.0f);
}

// The tuning text is pasted in as raw JSON, so a case can also supply something that is not an
// object, such as 12000.
struct BadCase {
  const char* what;
  const char* tuning;
  std::vector<std::string> messages;
};

class BusDefinitionRefused : public ::testing::TestWithParam<BadCase> {};

// Comparing whole vectors fixes the wording, the number and the order of the messages. A single
// bad value is enough to leave the result without a scene.
TEST_P(BusDefinitionRefused, NamesFileObjectAndField) {
  const BadCase& c = GetParam();
  SceneLoadResult r = SceneLoader::load_text("bus.json", bus_scene(c.tuning), "bus");
  EXPECT_EQ(r.scene, nullptr) << c.what;
  EXPECT_EQ(r.errors, c.messages) << c.what;
}

// The cases cover different kinds of limit: mass must be above 0, while the handbrake force may be
// 0 itself. Swapped axles break a rule between two fields, reported once under front_axle_z with
// the other value quoted. In the last case loading goes on after the first fault, and the messages
// follow the order of the keys in the text.
INSTANTIATE_TEST_SUITE_P(
    Table, BusDefinitionRefused,
    ::testing::Values(
        BadCase{"not an object", "12000", {"bus.json: /Bus: Vehicle.tuning: expected an object of tuning values"}},
        BadCase{"unknown key", R"({"wheels": 6})", {"bus.json: /Bus: Vehicle.tuning.wheels: unknown tuning value"}},
        BadCase{"text for a number", R"({"mass": "heavy"})",
                {"bus.json: /Bus: Vehicle.tuning.mass: expected a number, got string"}},
        BadCase{"zero mass", R"({"mass": 0})",
                {"bus.json: /Bus: Vehicle.tuning.mass: expected a number above 0, got 0"}},
        BadCase{"negative force", R"({"handbrake_force": -5})",
                {"bus.json: /Bus: Vehicle.tuning.handbrake_force: expected a number at least 0, got -5"}},
        BadCase{"share over one", R"({"roll_influence": 1.5})",
                {"bus.json: /Bus: Vehicle.tuning.roll_influence: expected a number from 0 to 1, got 1.5"}},
        BadCase{"lock past a right angle", R"({"max_steer_degrees": 95})",
                {"bus.json: /Bus: Vehicle.tuning.max_steer_degrees: expected a number above 0 and up to 89, got 95"}},
        BadCase{"flat body", R"({"half_extents": [1, 0, 5]})",
                {"bus.json: /Bus: Vehicle.tuning.half_extents: expected three sizes above 0, got 1 0 5"}},
        BadCase{"axles swapped", R"({"front_axle_z": -3, "rear_axle_z": 2})",
                {"bus.json: /Bus: Vehicle.tuning.front_axle_z: the front axle must lie ahead of the rear axle "
                 "(rear_axle_z 2)"}},
        BadCase{"every fault at once", R"({"mass": -1, "speed": 3, "friction_slip": 0})",
                {"bus.json: /Bus: Vehicle.tuning.mass: expected a number above 0, got -1",
                 "bus.json: /Bus: Vehicle.tuning.speed: unknown tuning value",
                 "bus.json: /Bus: Vehicle.tuning.friction_slip: expected a number above 0, got 0"}}));

// The platform's bus is what the scene defined: its own copy matches, it stands at that ride
// height, and full lock standing is the defined angle.
class BusFromScene : public busline::testing::BulletGameFixture {
 protected:
};

TEST_F(BusFromScene, TheBulletBusIsBuiltFromTheScenesDefinition) {
  struct Row {
    const char* tuning;
  };
  // The first row runs on the defaults alone; the second changes three numbers, so a platform bus
  // built from fixed values would fail it.
  for (const Row& row : {Row{"{}"}, Row{R"({"max_steer_degrees": 20, "suspension_rest_length": 0.7, "wheel_radius": 0.6})"}}) {
    SCOPED_TRACE(row.tuning);
    // A ground box one unit high, centred half a unit down, has its top at y = 0, the level the
    // height checks below rely on.
    load_json("bus", R"({"objects": [
      {"name": "Ground", "position": [0, -0.5, 0], "scale": [200, 1, 200], "components": [{"type": "BoxCollider"}]},
      {"name": "Bus", "components": [{"type": "Rigidbody", "mass": 12000}, {"type": "Vehicle", "tuning": )" +
                            std::string(row.tuning) + R"(}]}]})");
    GameObject* bus = engine->scene().find("/Bus");
    ASSERT_NE(bus, nullptr);
    Vehicle* v = bus->get_component<Vehicle>();
    v->autopilot = true;  // the pedals and wheel are the test's
    // Full steer with no pedal input keeps the bus in place, so the lock measured is the one for
    // standing still.
    v->input.steer = 1;
    // The springs need time to settle and the wheels time to turn to full lock before anything is
    // measured.
    frames(120);
    auto* physics = dynamic_cast<BulletPhysics*>(engine->scene().physics());
    ASSERT_NE(physics, nullptr);
    BusVehicle* built = physics->vehicle_of(*v);
    ASSERT_NE(built, nullptr);
    // These values pass from one definition to the other without going through text, so exact
    // equality is expected.
    const BusDefinition& d = built->definition();
    EXPECT_EQ(d.max_steer_degrees, v->tuning.max_steer_degrees);
    EXPECT_EQ(d.suspension_rest_length, v->tuning.suspension_rest_length);
    EXPECT_EQ(d.wheel_radius, v->tuning.wheel_radius);
    // Standing on its springs: the object's origin on the ground, the wheels on it too.
    EXPECT_NEAR(bus->position().y, 0.0f, 0.05f);
    // A wheel resting on the ground has its centre one radius up: about 0.6 in the second row.
    EXPECT_NEAR(built->wheel_pose(0).pos.y, v->tuning.wheel_radius, 0.03f);
    // Standing at full lock: the defined angle, as the autopilot reads it.
    EXPECT_NEAR(v->steer_angle, v->tuning.max_steer_degrees, 0.5f);
    // lock_at works in radians, while steer_angle and the tuning are in degrees, hence the
    // division.
    EXPECT_NEAR(v->tuning.lock_at(0) / kDegToRad, v->tuning.max_steer_degrees, 1e-3f);
  }
}

TEST(BusDefinitionLock, ShrinksLinearlyToTheTopSpeedValue) {
  BusDefinition d;
  d.max_steer_degrees = 30;
  d.steer_degrees_at_top_speed = 10;
  d.top_speed_kmh = 72;  // 20 m/s
  struct Row {
    float speed, degrees;
  };
  // Halfway to top speed the lock is halfway between its ends: at 10 of 20 m/s, 30 - 20 * 0.5 = 20
  // degrees. Reversing at -10 gives the same result, so the size of the speed counts, and at 40
  // the lock stays at 10 instead of shrinking further.
  for (Row r : {Row{0, 30}, Row{10, 20}, Row{-10, 20}, Row{20, 10}, Row{40, 10}})
    EXPECT_NEAR(d.lock_at(r.speed) / kDegToRad, r.degrees, 1e-3f) << r.speed;
  // The rear axle's z is subtracted, so a negative one adds to the length: axles at 3.6 and -3.1
  // would be 6.7 apart.
  EXPECT_FLOAT_EQ(d.wheelbase(), d.front_axle_z - d.rear_axle_z);
}

}  // namespace
