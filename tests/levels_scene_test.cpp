// The driving scene as the generator writes it from assets/levels/: which walkers board and
// alight in each level, through the real scene and the stop controller's own sequences.
#include <algorithm>
#include <string>
#include <vector>

#include "game/menus/level_selection.h"
#include "game/passengers/passenger_ai.h"
#include "game/passengers/stop_controller.h"
#include "game/progress/saved_keys.h"
#include "test_support.h"

namespace busline {
namespace {

class LevelScene : public testing::GameFixture {
 protected:
  void start_level(int n, int bus = 0) {
    store->set_int(keys::BusNo, bus);
    load_level(n);
  }
  StopController* stop_controller(int bus = 0) const {
    return find("/Buses/Bus" + std::to_string(bus))->get_component<StopController>();
  }
  /// The walkers standing in level n's own root, in scene order.
  std::vector<GameObject*> walkers_of(int n) const {
    std::vector<GameObject*> out;
    GameObject* root = find("/Levels/Level_" + std::to_string(n));
    auto visit = [&](auto&& self, GameObject* o) -> void {
      if (o->get_component<PassengerAI>()) out.push_back(o);
      for (size_t i = 0; o->child(i); ++i) self(self, o->child(i));
    };
    visit(visit, root);
    return out;
  }
  static bool under(GameObject* o, const std::string& root_name) {
    for (; o; o = o->parent())
      if (o->name() == root_name) return true;
    return false;
  }
  /// True once MoveToward_drop has given the walker its alighting path (bus 0's).
  static bool alighting(GameObject* w) {
    auto* ai = w->get_component<PassengerAI>();
    return !ai->path.empty() && !ai->alighting_paths[0].empty() && ai->path.back() == ai->alighting_paths[0].back();
  }
};

TEST_F(LevelScene, EveryPassengerEntryIsAWalkerOfTheLevelThatNamesIt) {
  start_level(31);
  auto* stop = stop_controller();
  ASSERT_NE(stop, nullptr);
  ASSERT_GE(stop->slot_passengers.size(), 26u);
  for (size_t i = 0; i < stop->slot_passengers.size(); ++i) {
    GameObject* w = stop->slot_passengers[i].get();
    ASSERT_NE(w, nullptr) << "entry " << i;
    EXPECT_NE(w->get_component<PassengerAI>(), nullptr) << "entry " << i;
  }
  for (int n = 31; n <= 40; ++n)
    for (int i : StopController::alighting_entries(n))
      EXPECT_TRUE(under(stop->slot_passengers[static_cast<size_t>(i)].get(), "Level_" + std::to_string(n)))
          << "level " << n << " alights entry " << i << ", which is " << stop->slot_passengers[static_cast<size_t>(i)]->name()
          << " of another level";
  // Every walker alighting at every destination is one of modes 1 to 3 (level 1's two included).
  for (const ObjRef& r : stop->round_trip_passengers) {
    ASSERT_TRUE(r);
    bool early = false;
    for (int n = 1; n <= 30; ++n) early = early || under(r.get(), "Level_" + std::to_string(n));
    EXPECT_TRUE(early) << r->name() << " alights in every level but stands in a mode-4 level";
  }
}

TEST_F(LevelScene, WaitingPassengersLookAtTheArrivingBus) {
  for (int bus : {0, 4}) {
    SCOPED_TRACE("bus " + std::to_string(bus));
    start_level(5, bus);
    frames(120);
    GameObject* driven = find("/Buses/Bus" + std::to_string(bus));
    GameObject* watch = find("/rcccam/BusWatch");
    ASSERT_TRUE(driven && watch);
    // The point the heads turn to rides with the driving camera at the bus it follows.
    EXPECT_LT(distance(watch->position(), driven->position() + Vec3{0, 1.5f, 0}), 2.5f);
    const std::vector<GameObject*> waiting = walkers_of(5);
    ASSERT_FALSE(waiting.empty());
    for (GameObject* w : waiting) {
      GameObject* head = w->child(1);
      ASSERT_NE(head, nullptr);
      ASSERT_NE(head->get_component("lookat"), nullptr);
      const Vec3 to = watch->position() - head->position();
      EXPECT_GT(dot(head->forward(), to) / length(to), 0.99f) << w->name() << " looks elsewhere";
      // Its face is on the side it looks to.
      EXPECT_GT(dot(head->child(0)->position() - head->position(), to), 0.0f);
    }
    *LevelSelection::level_flag(5) = false;
  }
}

struct Ride {
  int level;
  size_t boarding;  ///< walkers of the level that board
  size_t alighting; ///< of them, how many turn to their alighting path (level 1 ends first: not checked)
};

TEST_F(LevelScene, TheLevelsOwnWalkersBoardAndOnlyTheTablesOnesAlight) {
  const Ride rides[] = {{1, 2, 0}, {5, 2, 2}, {17, 2, 2}, {31, 1, 1}, {33, 2, 2}, {34, 4, 2},
                        {36, 4, 2}, {37, 3, 2}, {38, 3, 2}, {39, 4, 2}, {40, 4, 2}};
  for (const Ride& r : rides) {
    SCOPED_TRACE("level " + std::to_string(r.level));
    start_level(r.level);
    GameObject* first = find("/Levels/Level_1/Civilian_Female02");
    ASSERT_NE(first, nullptr);
    const Vec3 first_at = first->position();
    const std::string lv = "/Levels/Level_" + std::to_string(r.level);
    // Halt the bus where it stops at the pick-up: its front at the volume's near face.
    GameObject* bus = find("/Buses/Bus0");
    GameObject* pick = find(lv + "/PickPoint1");
    ASSERT_NE(pick, nullptr);
    ASSERT_EQ(script("enter /Buses/Bus0 " + lv + "/PickPoint1\n"), "");
    std::vector<GameObject*> own = walkers_of(r.level);
    bus->set_rotation(pick->rotation());
    bus->set_position(pick->position() - pick->forward() * 7.0f - Vec3{0, pick->position().y, 0});
    ASSERT_EQ(script("wait 16\n"), "");
    ASSERT_EQ(own.size(), r.boarding);
    for (GameObject* w : own) EXPECT_TRUE(w->get_component<PassengerAI>()->walking) << w->name();
    for (GameObject* w : own) EXPECT_TRUE(under(w, "Bus0")) << w->name() << " is not on board";
    if (r.level != 1) {
      EXPECT_FALSE(first->active_in_hierarchy()) << "level 1's figure is shown in another level";
      EXPECT_LT(distance(first->position(), first_at), 0.01f) << "level 1's figure walked in another level";
    }
    *LevelSelection::level_flag(r.level) = false;
    // Level 1 completes 3 s after its drop-off, as its walkers turn: the scene is gone by then.
    if (r.level == 1) continue;
    ASSERT_EQ(script("enter /Buses/Bus0 " + lv + "/Destination1\nwait 4\n"), "");
    const size_t turned = static_cast<size_t>(std::count_if(own.begin(), own.end(), alighting));
    EXPECT_EQ(turned, r.alighting);
    // The ones turned are exactly the table's entries (for mode 4).
    if (r.level > 30) {
      for (int i : StopController::alighting_entries(r.level))
        EXPECT_TRUE(alighting(stop_controller()->slot_passengers[static_cast<size_t>(i)].get())) << "entry " << i;
    }
  }
}

}  // namespace
}  // namespace busline
