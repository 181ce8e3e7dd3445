// The `traffic` component in a scene: it runs the shown street, draws its vehicles as solid
// bodies and its people, lights its lamps, counts the red lights the bus runs, and refuses a
// street that makes no sense with the field named.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

#include "engine/physics.h"
#include "engine/render_components.h"
#include "game/traffic/traffic_controller.h"
#include "test_support.h"

namespace busline {
namespace {

class TrafficScene : public testing::GameFixture {
 protected:
  void load_street(const std::string& plan_extra = "") {
    load_json("street", R"({"objects": [
      {"name": "Traffic", "components": [{"type": "traffic", "bus": "/Bus", "notice": "/Notice"}]},
      {"name": "Notice", "active": false, "components": [{"type": "Text", "text": ""}]},
      {"name": "Bus", "position": [2.25, 0, 20], "components": [{"type": "Rigidbody", "isKinematic": true}]},
      {"name": "Street", "components": [{"type": "traffic_plan", "seed": 3, "density": 2, "pedestrians": 3,
        "road": [[0, 0, 0], [0, 0, 400]], "junction_at": [200], "junction_lights": [1], "crossings": [120])" +
              plan_extra + R"(}]}]})");
  }
  TrafficController* traffic() { return find("/Traffic")->get_component<TrafficController>(); }
};

TEST_F(TrafficScene, DrawsSolidVehiclesPeopleAndLitLamps) {
  load_street();
  frames(3);
  ASSERT_NE(traffic()->street(), nullptr);
  EXPECT_GT(traffic()->active, 0);
  EXPECT_GT(traffic()->people, 0);
  int cars = 0, lamps_lit = 0;
  for (GameObject* o : find("/Traffic")->children()) {
    if (o->active_self() && o->get_component<Rigidbody>()) {
      ++cars;
      EXPECT_TRUE(o->get_component<Rigidbody>()->is_kinematic()) << o->name();
      EXPECT_NE(o->get_component<BoxCollider>(), nullptr) << o->name();
    }
    if (o->name().rfind("Lights_", 0) == 0)
      for (GameObject* part : o->children())
        if (MeshRenderer* m = part->get_component<MeshRenderer>(); m && m->emissive) ++lamps_lit;
  }
  EXPECT_EQ(cars, traffic()->active);
  EXPECT_EQ(lamps_lit, 4) << "one lamp lit on each of the four approaches";
  EXPECT_EQ(script("expect field /Traffic traffic active >0\n"), "");
}

// The physics world carries only the vehicles near the bus (nothing further off can meet it in a
// step); the others keep their objects, drawn where the street puts them.
TEST_F(TrafficScene, OnlyTheVehiclesNearTheBusAreInThePhysicsWorld) {
  load_street(R"(, "road": [[0, 0, 0], [0, 0, 1200]], "junction_at": [600], "crossings": [300])");
  int near = 0, far = 0;
  for (int second = 0; second < 20; ++second) {
    frames(60);
    const Vec3 bus = find("/Bus")->position();
    for (GameObject* o : find("/Traffic")->children()) {
      Rigidbody* rb = o->get_component<Rigidbody>();
      if (!rb || !o->active_self()) continue;
      const float d = std::hypot(o->position().x - bus.x, o->position().z - bus.z);
      if (d < 40) {
        EXPECT_TRUE(rb->detectCollisions) << o->name() << " at " << d << " m";
        ++near;
      } else if (d > 45) {
        EXPECT_FALSE(rb->detectCollisions) << o->name() << " at " << d << " m";
        ++far;
      }
    }
  }
  EXPECT_GT(near, 0);
  EXPECT_GT(far, 0);
}

// Each vehicle is one of its kind's models with its paint; its wheels turn as it drives, and its
// brake lamps light while it slows for the red light and the queue (and stay dark as it cruises).
TEST_F(TrafficScene, VehiclesShowTheirModelTurnTheirWheelsAndBrake) {
  load_street();
  frames(3);
  std::set<std::string> models;
  std::map<GameObject*, Quat> last_turn;
  int turned = 0, braking_seen = 0, cruising_dark = 0;
  for (int f = 0; f < 60 * 20; ++f) {
    frames(1);
    for (GameObject* o : find("/Traffic")->children()) {
      if (!o->active_self() || !o->get_component<Rigidbody>()) continue;
      ASSERT_GE(o->child_count(), 7u) << o->name();
      models.insert(o->child(0)->get_component<MeshRenderer>()->mesh);
      const Quat q = o->child(1)->local_rotation();
      if (auto it = last_turn.find(o); it != last_turn.end() && !(it->second == q)) ++turned;
      last_turn[o] = q;
      const bool lit = o->child(5)->get_component<MeshRenderer>()->enabled();
      EXPECT_EQ(lit, o->child(6)->get_component<MeshRenderer>()->enabled()) << "both brake lamps together";
      braking_seen += lit;
      cruising_dark += !lit;
    }
  }
  EXPECT_GE(models.size(), 3u) << "hatchbacks, saloons, taxis, vans";
  EXPECT_GT(turned, 100);
  EXPECT_GT(braking_seen, 50);
  EXPECT_GT(cruising_dark, 50) << "by day the lamps are dark unless braking";
}

TEST_F(TrafficScene, RunningARedLightCountsAndSaysSo) {
  load_street();
  frames(2);
  const TrafficSim* street = traffic()->street();
  ASSERT_NE(street, nullptr);
  // Wait for red on the main road, then take the bus over the line.
  for (int i = 0; i < 60 * 60 && street->light(0, false) != LightState::red; ++i) frames(1);
  ASSERT_EQ(street->light(0, false), LightState::red);
  GameObject* bus = find("/Bus");
  bus->set_position({2.25f, 0, 200 - 4.5f - 1.0f - 5.5f - 1.0f});
  frames(1);
  bus->set_position({2.25f, 0, 200 - 4.5f - 1.0f - 5.5f + 1.0f});
  frames(1);
  EXPECT_EQ(traffic()->red_lights, 1);
  EXPECT_TRUE(shown("/Notice"));
  EXPECT_EQ(find("/Notice")->get_component<Text>()->text, "RED LIGHT");
  // Over the line already: no second count.
  bus->set_position({2.25f, 0, 200});
  frames(1);
  EXPECT_EQ(traffic()->red_lights, 1);
}

TEST_F(TrafficScene, ABadStreetIsRefusedWithTheFieldNamed) {
  struct Case {
    const char* extra;
    const char* message;
  } cases[] = {
      {R"(, "density": -1)", "traffic_plan.density"},
      {R"(, "junction_sides": [4])", "traffic_plan.junction_sides"},
      {R"(, "crossings": [900])", "traffic_plan.crossings"},
      {R"(, "junction_lights": [1, 1])", "traffic_plan.junction_lights"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra);
    std::string json = std::string(R"({"objects": [{"name": "Street", "components": [{"type": "traffic_plan",
      "road": [[0, 0, 0], [0, 0, 400]], "junction_at": [200])") + c.extra + "}]}]}";
    EXPECT_FALSE(engine->load_text("bad", json));
    EXPECT_NE(errors().find(c.message), std::string::npos) << errors();
  }
}

}  // namespace
}  // namespace busline
