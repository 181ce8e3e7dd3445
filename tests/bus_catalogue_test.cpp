// One record per bus model (assets/buses.json): the vehicle, the models, the driving scene the
// generator writes and the garage all stand the wheels where the record puts them, and the buses
// drive differently as their cards say.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "engine/bus_catalogue.h"
#include "engine/physics.h"
#include "game/game_setup.h"
#include "game/menus/bus_spec.h"
#include "game/menus/garage_controller.h"
#include "platform/models/models.h"
#include "scene_buses.h"
#include "test_support.h"

namespace busline {
namespace {

// The catalogue, the driving scene and the garage are each held to this count, so adding a bus
// means changing it here.
constexpr int kBuses = 7;

// The ASSERT leaves only this helper when the position is missing; the calling test goes on with
// its next part. Positions must agree to a millimetre.
void expect_at(const nlohmann::json& o, Vec3 want, const std::string& what) {
  ASSERT_TRUE(o.contains("position")) << what;
  const auto& p = o["position"];
  EXPECT_NEAR(p[0].get<float>(), want.x, 1e-3f) << what;
  EXPECT_NEAR(p[1].get<float>(), want.y, 1e-3f) << what;
  EXPECT_NEAR(p[2].get<float>(), want.z, 1e-3f) << what;
}

TEST(BusCatalogue, EveryModelHasOneRecordAndTheBusesDriveDifferently) {
  const BusCatalogue& c = bus_catalogue();
  // The message is built only when the check fails, which is when there is a first error to show.
  ASSERT_TRUE(c.errors.empty()) << c.errors.front();
  ASSERT_EQ(c.buses.size(), static_cast<size_t>(kBuses));
  std::set<std::string> models;
  // Sets keep distinct values, so their sizes below tell how many different masses, speeds and
  // circles the buses have; some may share a value.
  std::set<float> masses, top_speeds, circles;
  for (const BusRecord& r : c.buses) {
    models.insert(r.model);
    masses.insert(r.definition.mass);
    top_speeds.insert(r.definition.top_speed_kmh);
    // Rounded to whole metres, so circles that differ by a few centimetres do not pass as
    // different.
    circles.insert(std::round(r.turning_circle()));
    // Every record's body holds its wheels.
    EXPECT_LT(r.definition.front_axle_z + r.definition.wheel_radius, r.body.length / 2) << r.model;
    // Axle positions are measured from the middle of the body and the rear one is negative: an 11
    // m body must hold the whole rear wheel in front of z = -5.5.
    EXPECT_GT(r.definition.rear_axle_z - r.definition.wheel_radius, -r.body.length / 2) << r.model;
  }
  EXPECT_EQ(models.size(), static_cast<size_t>(kBuses));
  EXPECT_GE(masses.size(), 5u);
  EXPECT_GE(top_speeds.size(), 4u);
  EXPECT_GE(circles.size(), 4u);
  // Every model the renderer draws has its record, and draws the record's measures.
  for (int i = 0; i < model::kBusModels; ++i) {
    const model::BusMeasures& m = model::bus_measures(i);
    // The renderer's mesh name doubles as the record's model name, which is what ties the two
    // tables together.
    const BusRecord* r = c.find(m.mesh);
    ASSERT_TRUE(r) << m.mesh;
    EXPECT_FLOAT_EQ(m.length, r->body.length) << m.mesh;
    EXPECT_FLOAT_EQ(m.height, r->body.height) << m.mesh;
    EXPECT_FLOAT_EQ(m.half_width, r->body.half_width) << m.mesh;
    EXPECT_FLOAT_EQ(m.door_z, r->body.door_z) << m.mesh;
  }
}

TEST(BusCatalogue, TheDrivingSceneStandsWheelsAndTyreTriggersWhereTheRecordSays) {
  const std::vector<testing::SceneBus> buses = testing::driving_scene_buses();
  ASSERT_EQ(buses.size(), static_cast<size_t>(kBuses));
  for (int b = 0; b < kBuses; ++b) {
    const BusRecord& r = bus_record(b);
    SCOPED_TRACE(r.model);
    const auto& parts = buses[static_cast<size_t>(b)].parts;
    // The scene names its parts from 1 while the record counts wheels from 0, so Wheel1 and Tyre1
    // both belong to wheel(0).
    for (int i = 0; i < 4; ++i) {
      const std::string k = std::to_string(i + 1);
      ASSERT_TRUE(parts.count("Wheel" + k) && parts.count("Tyre" + k));
      expect_at(parts.at("Wheel" + k), r.wheel(i), "drawn wheel " + k);
      expect_at(parts.at("Tyre" + k), r.wheel(i), "tyre trigger " + k);
    }
    ASSERT_TRUE(parts.count("Body"));
    EXPECT_EQ(parts.at("Body")["components"][0]["mesh"], r.model);
    for (const auto& comp : buses[static_cast<size_t>(b)].object["components"]) {
      if (comp["type"] == "Vehicle") {
        EXPECT_EQ(comp["tuning"]["model"], r.model);
      }
      if (comp["type"] == "Rigidbody") {
        EXPECT_FLOAT_EQ(comp["mass"].get<float>(), r.definition.mass);
      }
      if (comp["type"] == "BoxCollider") {
        // The collider gives the full length and the record half of it, hence the factor of 2.
        EXPECT_FLOAT_EQ(comp["size"][2].get<float>(), 2 * r.definition.half_extents.z);
      }
    }
  }
}

class BusRecordScene : public testing::GameFixture {};

TEST_F(BusRecordScene, TheGarageStandsItsWheelsAndShowsItsFiguresFromTheRecord) {
  load(scenes::CarSelection);
  frames(1);
  GarageController& car = *find("/Garage")->get_component<GarageController>();
  ASSERT_EQ(car.buses.size(), static_cast<size_t>(kBuses));
  std::set<float> shown_speeds;
  for (int b = 0; b < kBuses; ++b) {
    GameObject* bus = car.buses[static_cast<size_t>(b)].get();
    const BusSpec* spec = bus->get_component<BusSpec>();
    ASSERT_TRUE(spec);
    const BusRecord* r = bus_catalogue().find(spec->model);
    ASSERT_TRUE(r) << spec->model;
    // Pointers are compared, so the name lookup and the lookup by number must lead to the very
    // same record, not to an equal copy.
    EXPECT_EQ(r, &bus_record(b)) << "the garage lists the buses in bus order";
    SCOPED_TRACE(r->model);
    for (int i = 0; i < 4; ++i) {
      GameObject* w = find(bus->path() + "/Wheel" + std::to_string(i + 1));
      ASSERT_TRUE(w);
      // Compared in the bus's own frame, so it does not matter where the garage places the bus.
      EXPECT_NEAR(length(w->local_position() - r->wheel(i)), 0.0f, 1e-4f) << "garage wheel " << i + 1;
    }
    EXPECT_EQ(spec->name, r->name);
    EXPECT_FLOAT_EQ(spec->top_speed_kmh, r->definition.top_speed_kmh);
    EXPECT_NE(BusCard::figures(*spec).find("turns in"), std::string::npos);
    shown_speeds.insert(spec->top_speed_kmh);
  }
  EXPECT_GE(shown_speeds.size(), 4u) << "the cards tell the buses apart";
}

TEST_F(BusRecordScene, AVehicleStartsFromItsModelWhereverTheKeyStands) {
  const BusRecord* minibus = bus_catalogue().find("bus_minibus");
  ASSERT_TRUE(minibus);
  // The same two keys in both orders. The scene's mass of 7000 must win over the record's even
  // when the model comes last, while the axles and top speed, which the scene leaves out, come
  // from the record.
  for (const char* tuning : {R"({"model": "bus_minibus", "mass": 7000})", R"({"mass": 7000, "model": "bus_minibus"})"}) {
    SCOPED_TRACE(tuning);
    load_json("t", std::string(R"({"objects": [{"name": "Bus", "components": [{"type": "Vehicle", "tuning": )") +
                       tuning + "}]}]}");
    const BusDefinition& d = find("/Bus")->get_component<Vehicle>()->tuning;
    EXPECT_FLOAT_EQ(d.mass, 7000);
    EXPECT_FLOAT_EQ(d.front_axle_z, minibus->definition.front_axle_z);
    EXPECT_FLOAT_EQ(d.rear_axle_z, minibus->definition.rear_axle_z);
    EXPECT_FLOAT_EQ(d.top_speed_kmh, minibus->definition.top_speed_kmh);
  }
  // An unknown model makes the whole load fail, and the message must give the field's path and
  // list the known models.
  EXPECT_FALSE(engine->load_text("t", R"({"objects": [{"name": "Bus", "components": [
      {"type": "Vehicle", "tuning": {"model": "bus_rocket"}}]}]})"));
  EXPECT_NE(errors().find("Vehicle.tuning.model: no bus model \"bus_rocket\" in buses.json (known: bus_city"),
            std::string::npos)
      << errors();
}

TEST(BusCatalogue, ABrokenRecordIsRefusedWithItsPlace) {
  // The smallest record used here that passes: front axle at 3.3 in a body of 11 m. The half track
  // and rear axle read at the end are not given, so they come from the defaults.
  const std::string good = R"({"model": "bus_a", "name": "A", "seats": 20, "body": {"length": 11},
                               "tuning": {"front_axle_z": 3.3}})";
  struct Case {
    std::string buses, expected;
  } cases[] = {
      {"", "expected {\"buses\""},
      {"[]", "buses[0]: expected an object"},
      {good + ", " + good, "buses[1]: model: \"bus_a\" is also an earlier record"},
      {R"({"model": "bus_a", "name": "A", "seats": 0})", "bus_a: seats: expected a whole number of seats"},
      {R"({"model": "bus_a", "name": "A", "seats": 9, "body": {"length": -2}})", "body.length: expected a number"},
      {R"({"model": "bus_a", "name": "A", "seats": 9, "tuning": {"front_axle_z": 6}})",
       "tuning: the wheels must stand within the body's length"},
      {R"({"model": "bus_a", "name": "A", "seats": 9, "tuning": {"mass": -5}})", "tuning.mass: expected a number above 0"},
      {R"({"model": "bus_a", "name": "A", "seats": 9, "tuning": {"model": "bus_b"}})", "\"model\" belongs in a scene"},
      {R"({"model": "bus_a", "name": "A", "seats": 9, "wheels": 4})", "wheels: unknown field"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buses);
    BusCatalogue cat = parse_bus_catalogue("{\"buses\": [" + c.buses + "]}", "buses.json");
    // One bad record leaves the catalogue empty: in the duplicate case even the valid first record
    // is not kept.
    EXPECT_TRUE(cat.buses.empty());
    // The errors are joined so that the expected text may stand in any of them, with others around
    // it.
    std::string all;
    for (const std::string& e : cat.errors) all += e + "\n";
    EXPECT_NE(all.find(c.expected), std::string::npos) << all;
  }
  BusCatalogue one = parse_bus_catalogue("{\"buses\": [" + good + "]}");
  ASSERT_EQ(one.buses.size(), 1u);
  // Wheel 1 is on the positive x side at half the track width, and wheel 3 stands on the rear
  // axle.
  EXPECT_FLOAT_EQ(one.buses[0].wheel(1).x, one.buses[0].definition.wheel_half_track);
  EXPECT_FLOAT_EQ(one.buses[0].wheel(3).z, one.buses[0].definition.rear_axle_z);
}

}  // namespace
}  // namespace busline
