#pragma once
// The game fixture with the platform's Bullet physics: for tests that drive the real bus.
#include <memory>

#include "platform/bullet_physics.h"
#include "test_support.h"

namespace busline::testing {

class BulletGameFixture : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    EngineServices s = base_services();
    s.make_physics = [](Scene&) { return std::make_unique<BulletPhysics>(); };
    restart_engine(std::move(s));
  }
};

}  // namespace busline::testing
