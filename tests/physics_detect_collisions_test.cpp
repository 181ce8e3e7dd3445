// A Rigidbody's detectCollisions: off, the body leaves the physics world (rays pass where it
// stands, its trigger touches end) while its object keeps moving; on again, it is met where its
// object is by then.
#include <gtest/gtest.h>

#include "engine/physics.h"
#include "engine/scene.h"
#include "bullet_fixture.h"

namespace busline {
namespace {

class DetectCollisions : public testing::BulletGameFixture {
 protected:
  void SetUp() override {
    BulletGameFixture::SetUp();
    load_json("cars", R"({"objects": [
      {"name": "Car", "position": [0, 0, 0], "components": [{"type": "Rigidbody", "isKinematic": true, "mass": 1500},
        {"type": "BoxCollider", "center": [0, 0.75, 0], "size": [2, 1.5, 4]}]}]})");
    frames(1);
  }
  /// Whether a ray straight down at (x, z) meets something.
  bool met_at(float x, float z) {
    Vec3 hit;
    return engine->scene().physics()->raycast({x, 10, z}, {x, -10, z}, &hit) && hit.y > 1.4f;
  }
  Rigidbody* car() { return find("/Car")->get_component<Rigidbody>(); }
};

TEST_F(DetectCollisions, OffTheBodyIsGoneOnItIsBackWhereItsObjectIs) {
  ASSERT_TRUE(met_at(0, 0));
  car()->detectCollisions = false;
  frames(1);
  EXPECT_FALSE(met_at(0, 0)) << "out of the world";
  // It moves on, out of the world: nothing is met at either place.
  find("/Car")->set_position({10, 0, 0});
  frames(2);
  EXPECT_FALSE(met_at(10, 0));
  EXPECT_FALSE(met_at(0, 0));
  car()->detectCollisions = true;
  frames(1);
  EXPECT_TRUE(met_at(10, 0)) << "back, where its object is now";
  EXPECT_FALSE(met_at(0, 0));
  EXPECT_EQ(script("expect field /Car Rigidbody detectCollisions true\n"), "");
}

}  // namespace
}  // namespace busline
