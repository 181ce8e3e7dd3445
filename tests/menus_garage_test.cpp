// The bus garage and its orbit camera on the real scene file.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/animator.h"
#include "engine/render_components.h"
#include "engine/ui.h"
#include "game/menus/bus_spec.h"
#include "game/menus/garage_controller.h"
#include "game/menus/garage_orbit_camera.h"
#include "game/menus/vehicle_property.h"
#include "game/progress/saved_keys.h"
#include "test_support.h"

namespace busline::testing {
namespace {

// The tests index the scene's bus list up to this count with no bounds check;
// FreshInstallOwnsOnlyTheFirstBus asserts that the list really has this size.
constexpr int kBuses = 7;

// The helpers look their objects up again on each call, so none of them keeps a pointer across a
// load() or a scene change.
class GarageTest : public GameFixture {
 protected:
  GarageController& car() { return *find("/Garage")->get_component<GarageController>(); }
  // Built from the object's name, which counts from 1 while n counts from 0: bus_key(1) is the key
  // of "Bus2".
  std::string bus_key(int n) { return keys::bus_unlock(car().buses[static_cast<size_t>(n)]->name()); }
  int price(int n) { return car().buses[static_cast<size_t>(n)]->get_component<VehicleProperty>()->price; }
  // A bus counts as on show when its Animator's "bus" flag is set; the object itself may be active
  // either way.
  bool showing(int n) {
    return car().buses[static_cast<size_t>(n)]->get_component<Animator>()->get_bool("bus");
  }
  // Compared with 1 after a step, this catches both a bus left showing behind the new one and a
  // step that shows none.
  int shows() {
    int count = 0;
    for (int n = 0; n < kBuses; ++n) count += showing(n) ? 1 : 0;
    return count;
  }
  // The extra frame lets the garage's per-frame step run before the test looks. A failed ASSERT
  // here only returns from the helper, so the calling test goes on.
  void right() { ASSERT_EQ(script("press /Canvas/NXT\nframes 1"), ""); }
  void left() { ASSERT_EQ(script("press /Canvas/PREV\nframes 1"), ""); }
};

TEST_F(GarageTest, FreshInstallOwnsOnlyTheFirstBus) {
  load(scenes::CarSelection);
  ASSERT_EQ(static_cast<int>(car().buses.size()), kBuses);
  EXPECT_EQ(store->get_int(keys::BusNo), 0);
  // A value of 0 does not by itself show that the key was written, so its presence is checked
  // separately.
  EXPECT_TRUE(store->has_key(keys::BusNo));
  // The flushes reach the file: a second store on it sees every key.
  PrefsStore reread(store->path());
  for (int n = 0; n < kBuses; ++n) {
    SCOPED_TRACE(bus_key(n));
    EXPECT_TRUE(reread.has_key(bus_key(n)));
    EXPECT_EQ(reread.get_int(bus_key(n)), n == 0 ? 1 : 0);
  }
  EXPECT_EQ(reread.get_int(keys::BusNo), 0);
  frames(1);
  EXPECT_TRUE(showing(0));
  EXPECT_EQ(shows(), 1);
  EXPECT_TRUE(shown("/Canvas/Select"));
  EXPECT_FALSE(shown("/Canvas/Buy"));
  EXPECT_FALSE(shown("/Canvas/LockImage"));
  EXPECT_FALSE(shown("/Canvas/Price"));
  EXPECT_FALSE(find("/Canvas/PREV")->get_component<Button>()->interactable);
  EXPECT_EQ(price(0), 0);
  // Strictly rising from 0, so only the first bus is free and no two cost the same.
  for (int n = 1; n < kBuses; ++n) EXPECT_GT(price(n), price(n - 1));
}

TEST_F(GarageTest, BrowsingShowsOneBusAndStaysOnTheList) {
  load(scenes::CarSelection);
  // Six steps from index 0 reach index 6, the last of seven, where the next button must stop
  // taking presses.
  for (int i = 1; i <= 6; ++i) right();
  EXPECT_EQ(car().bus_on_show, 6);
  EXPECT_FALSE(find("/Canvas/NXT")->get_component<Button>()->interactable);
  // Browsing writes Bus_No at once, even for a bus that is still locked; it is put right when the
  // garage is left or started.
  EXPECT_EQ(store->get_int(keys::BusNo), 6);
  EXPECT_TRUE(showing(6));
  EXPECT_EQ(shows(), 1);
  EXPECT_TRUE(shown("/Canvas/Buy"));
  EXPECT_TRUE(shown("/Canvas/LockImage"));
  EXPECT_EQ(find("/Canvas/Price")->get_component<Text>()->text, std::to_string(price(6)));

  // Past either end by direct calls: the counter never leaves the list.
  for (int i = 0; i < 3; ++i) {
    // A direct call is not held back by the disabled button. The loop accepts any index on the
    // list and insists only that exactly one bus shows.
    car().select_bus("RIGHT");
    EXPECT_GE(car().bus_on_show, 0);
    EXPECT_LT(car().bus_on_show, kBuses);
    EXPECT_EQ(shows(), 1);
  }
  // Setting the counter by hand does not move the Animator flags, so the next line brings them
  // into step; otherwise a bus left over from the loop above could still be counted by shows().
  car().bus_on_show = 0;
  for (int n = 0; n < kBuses; ++n) car().buses[static_cast<size_t>(n)]->get_component<Animator>()->set_bool("bus", n == 0);
  car().select_bus("LEFT");
  // A step left from index 0 wraps round to the last bus, index 6.
  EXPECT_EQ(car().bus_on_show, kBuses - 1);
  EXPECT_EQ(shows(), 1);
  frames(1);  // the per-frame step reads the price of the bus on show
}

TEST_F(GarageTest, RightThenLeftReturnsToTheFirstBus) {
  load(scenes::CarSelection);
  right();
  EXPECT_TRUE(find("/Canvas/PREV")->get_component<Button>()->interactable);
  left();
  EXPECT_EQ(car().bus_on_show, 0);
  EXPECT_TRUE(showing(0));
  EXPECT_EQ(shows(), 1);
  EXPECT_FALSE(find("/Canvas/PREV")->get_component<Button>()->interactable);
  EXPECT_EQ(store->get_int(keys::BusNo), 0);
  // A word that is neither direction leaves the bus on show as it was.
  car().select_bus("UP");
  EXPECT_EQ(car().bus_on_show, 0);
}

TEST_F(GarageTest, BuyingNeedsEnoughPointsAndFlushesBothWrites) {
  struct Case {
    // Points held minus the price: -1 is one short and refused, 0 is exactly enough and leaves 0,
    // 250 leaves 250.
    int points_over_price;
    bool bought;
  } cases[] = {{-1, false}, {0, true}, {250, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points_over_price);
    // An earlier case may have bought the bus, so it is locked again before the scene loads and
    // reads the key.
    store->set_int(keys::bus_unlock("Bus2"), 0);
    load(scenes::CarSelection);
    right();
    const int p = price(1);
    // Set after the load because the price is read from the loaded scene.
    store->set_int(keys::Points, p + c.points_over_price);
    // The file must hold the starting points already: after a refused purchase the reread below
    // expects to find them unchanged.
    store->flush();
    ASSERT_EQ(script("press /Canvas/Buy\nframes 1"), "");
    // A second store sees only what has reached the file, so both the unlock key and the reduced
    // points must have been flushed by the purchase itself.
    PrefsStore reread(store->path());
    EXPECT_EQ(reread.get_int(bus_key(1)), c.bought ? 1 : 0);
    EXPECT_EQ(reread.get_int(keys::Points), c.bought ? c.points_over_price : p + c.points_over_price);
    EXPECT_EQ(shown("/Canvas/NotEnoughCash_Panel"), !c.bought);
    EXPECT_EQ(shown("/Canvas/Select"), c.bought);
    EXPECT_EQ(store->get_int(keys::BusNo), 1);  // a purchase does not select
    if (!c.bought) {
      ASSERT_EQ(script("press /Canvas/NotEnoughCash_Panel/Box/OK"), "");
      EXPECT_FALSE(shown("/Canvas/NotEnoughCash_Panel"));
    }
  }
}

TEST_F(GarageTest, BuyingAnOwnedBusTakesNoPoints) {
  store->set_int(keys::Points, 10000);
  load(scenes::CarSelection);
  // The first bus is owned and on show, and its Buy button is hidden, so the method is called
  // directly.
  car().buy();
  EXPECT_EQ(store->get_int(keys::Points), 10000);
}

// Since browsing records locked buses too, leaving has to fall back to an owned one. In the second
// case the steps pass Bus2 (index 1, owned) and stop on Bus3 (index 2, locked), so Bus_No ends at
// 1 and not at 2 or 0.
TEST_F(GarageTest, BusNoNeverNamesALockedBusOnLeaving) {
  struct Case {
    const char* owned;  ///< extra owned bus key ("" none)
    int rights;         ///< browse steps before leaving
    const char* leave;  ///< button pressed
    int bus_no;         ///< "Bus_No" afterwards
  } cases[] = {{"", 1, "/Canvas/Back", 0},          // locked Bus2 on show
               {"Bus2IsUnlock", 2, "/Canvas/Back", 1},  // passed owned Bus2, stopped on locked Bus3
               {"Bus3IsUnlock", 2, "/Canvas/Select", 2},  // owned bus on show is chosen
               {"", 0, "/Canvas/Select", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.leave) + " after " + std::to_string(c.rights));
    // The flags belong to the process and outlive a scene, so each case starts by clearing them.
    ProcessFlags::reset_all();
    // Bus_No itself is not reset. The second case leaves 1, but Bus2 is locked again here, so the
    // garage's start withdraws it to 0 and the steps of the third case count from the first bus.
    for (int n = 2; n <= 7; ++n) store->set_int(keys::bus_unlock("Bus" + std::to_string(n)), 0);
    if (*c.owned) store->set_int(c.owned, 1);
    load(scenes::CarSelection);
    for (int i = 0; i < c.rights; ++i) right();
    ASSERT_EQ(script(std::string("press ") + c.leave + "\nframes 2"), "");
    EXPECT_EQ(store->get_int(keys::BusNo), c.bus_no);
  }
}

// Bus_No counts from 0, so 3 names Bus4. The first load finds it locked and falls back to 0; the
// second finds it unlocked and keeps 3.
TEST_F(GarageTest, StartWithdrawsABusNoThatNamesALockedBus) {
  store->set_int(keys::BusNo, 3);
  load(scenes::CarSelection);
  EXPECT_EQ(store->get_int(keys::BusNo), 0);
  // The camera has to end up with the corrected number as well, or it would circle a different bus
  // from the one on show.
  EXPECT_EQ(find("/OrbitCam")->get_component<GarageOrbitCamera>()->bus_number, 0);

  store->set_int(keys::BusNo, 3);
  store->set_int(keys::bus_unlock("Bus4"), 1);
  load(scenes::CarSelection);
  EXPECT_EQ(store->get_int(keys::BusNo), 3);
  EXPECT_EQ(find("/OrbitCam")->get_component<GarageOrbitCamera>()->bus_number, 3);
}

TEST_F(GarageTest, CameraGlidesTowardsTheBusOnShow) {
  load(scenes::CarSelection);
  right();
  GameObject* cam = find("/Main_cam");
  // camera_points runs parallel to buses: index 1 belongs to the bus reached by one step right.
  Vec3 point = car().camera_points[1]->position();
  // Taken after the frame that right() runs, so the glide is already under way and only the next
  // frame is measured.
  Vec3 before = cam->position();
  frames(1);
  // Each frame covers 6% of what is left of the way, so the camera slows as it nears the point.
  Vec3 expected = before + (point - before) * 0.06f;
  EXPECT_NEAR(cam->position().x, expected.x, 1e-3);
  // After 120 more frames 0.94 to the power 120, about 0.0006, of the distance remains, well
  // inside the tolerance below.
  frames(120);
  EXPECT_NEAR(cam->position().x, point.x, 0.05);
}

TEST_F(GarageTest, ButtonsFitTheScreen) {
  load(scenes::CarSelection);
  for (const char* path : {"/Canvas/NXT", "/Canvas/PREV", "/Canvas/Select", "/Canvas/Buy", "/Canvas/Back"}) {
    SCOPED_TRACE(path);
    // The rectangle is laid out for a 1280 by 720 screen, so all four edges are checked against
    // that size.
    Rect r = ui_rect(*find(path), 1280, 720);
    EXPECT_GE(r.x, 0);
    EXPECT_GE(r.y, 0);
    EXPECT_LE(r.x + r.w, 1280);
    EXPECT_LE(r.y + r.h, 720);
  }
}

TEST_F(GarageTest, AdPanelOpensAndCrossClosesBothPanels) {
  load(scenes::CarSelection);
  // Opened by hand so that the last check means something: a panel hidden from the start would
  // pass whether or not Close touched it.
  car().no_network_panel.set_active(true);
  car().show_advert_panel();
  EXPECT_TRUE(shown("/Canvas/adpanel"));
  ASSERT_EQ(script("press /Canvas/adpanel/Box/Close"), "");
  EXPECT_FALSE(shown("/Canvas/adpanel"));
  EXPECT_FALSE(shown("/Canvas/badnetpanel"));
}

TEST_F(GarageTest, FreePointsAndShowroomButtonsReachTheirPanels) {
  load(scenes::CarSelection);
  // The panel carries the banner component: opening it brings the interstitial and two banners,
  // closing it takes the banners away again.
  ASSERT_EQ(script("expect hidden /Canvas/adpanel\npress /Canvas/FreePoints\nexpect shown /Canvas/adpanel\n"
                   "expect ad show_interstitial 1\nexpect ad show_top_left 1\nexpect ad show_bottom_left 1\n"
                   "press /Canvas/adpanel/Box/Close\nexpect hidden /Canvas/adpanel\n"
                   "expect ad hide_top_left 1\nexpect ad hide_bottom_left 1\n"),
            "");
  // The showroom's pair: its three buses are on the garage floor, the next button spins the second.
  GarageController& c = car();
  // The scene file wires these references, and an unset one would be dereferenced further down, so
  // the test stops here instead.
  ASSERT_TRUE(c.pair_showcase && c.second_showcase && c.third_showcase && c.pair_next_button && c.pair_previous_button);
  EXPECT_TRUE(c.pair_showcase.active_in_hierarchy());
  ASSERT_EQ(script("expect shown /Canvas/Showroom/Next\nexpect hidden /Canvas/Showroom/Prev\n"
                   "press /Canvas/Showroom/Next\nframes 1\nexpect shown /Canvas/Showroom/Prev\n"),
            "");
  EXPECT_TRUE(c.second_showcase->get_component<Animator>()->get_bool("bus"));
  const Quat before = c.second_showcase->rotation();
  frames(30);
  // Compares where the bus's own z axis points before and after. Below 0.999 means more than about
  // 2.6 degrees away from the old line; fabs makes a bus turned by exactly half a circle count as
  // not turned.
  EXPECT_LT(std::fabs(dot(before.rotate({0, 0, 1}), c.second_showcase->rotation().rotate({0, 0, 1}))), 0.999f)
      << "the featured bus turns while it is the one picked";
}

TEST_F(GarageTest, ThreeBusPairFollowsWhichShowcaseIsShown) {
  struct Case {
    bool car1, car2, car3;  ///< shown before the call
    bool forward;           ///< next, else previous
    // Expected "bus" flags of the second and third showcase, then which buttons are shown. With
    // several showcases shown, car1 decides for next and car3 for previous. Next from car2 picks
    // the third and hides the next button, since nothing follows it.
    bool car2_bus, car3_bus, nxt_shown, pre_shown;
  } cases[] = {
      {true, true, true, true, true, false, true, true},     // next with car1 shown
      {false, true, true, true, false, true, false, true},   // next with car2 shown
      {false, false, false, true, false, false, true, false},  // next: nothing
      {false, true, true, false, false, false, true, true},  // previous with car3 shown
      {false, true, false, false, true, false, true, false},  // previous with car2 shown
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.forward ? "next " : "previous ") + (c.car1 ? "1" : "") + (c.car2 ? "2" : "") +
                 (c.car3 ? "3" : ""));
    // Rebuilt for each case so that the Animator flags start unset and only the next button is
    // shown. The third case, with no showcase shown, expects just this starting state.
    load_json("pair", R"({"objects": [
      {"name": "Ctl", "components": [{"type": "Car", "car1": "/C1", "nxtbtn": "/Nxt", "prebtn": "/Pre", "car2": "/C2", "car3": "/C3"}]},
      {"name": "C1", "components": [{"type": "Animator"}]}, {"name": "C2", "components": [{"type": "Animator"}]},
      {"name": "C3", "components": [{"type": "Animator"}]}, {"name": "Nxt"}, {"name": "Pre", "active": false}]})");
    GarageController& ctl = *find("/Ctl")->get_component<GarageController>();
    ctl.pair_showcase.set_active(c.car1);
    ctl.second_showcase.set_active(c.car2);
    ctl.third_showcase.set_active(c.car3);
    if (c.forward) {
      ctl.next();
    } else {
      ctl.previous();
    }
    EXPECT_EQ(find("/C2")->get_component<Animator>()->get_bool("bus"), c.car2_bus);
    EXPECT_EQ(find("/C3")->get_component<Animator>()->get_bool("bus"), c.car3_bus);
    EXPECT_EQ(shown("/Nxt"), c.nxt_shown);
    EXPECT_EQ(shown("/Pre"), c.pre_shown);
  }
}

/// The shown camera that draws: the one shown most recently.
GameObject* drawing_camera(Scene& scene) {
  // Stays null when no camera is active, so a caller has to check before using it.
  GameObject* best = nullptr;
  // Below any stamp from 0 up, so a camera stamped 0 can still win. The strict comparison keeps
  // the first of two equal stamps.
  long long stamp = -1;
  for (auto& o : scene.objects()) {
    auto* cam = o->get_component<Camera>();
    if (cam && o->active_in_hierarchy() && cam->shown_stamp > stamp) {
      stamp = cam->shown_stamp;
      best = o.get();
    }
  }
  return best;
}

// Leaves out the height y, so a camera looking down from above is measured by its circle on the
// ground.
float ground_distance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

TEST_F(GarageTest, TheOrbitCameraDrawsAndCirclesTheBusOnShow) {
  load(scenes::CarSelection);
  frames(2);
  GameObject* cam = drawing_camera(engine->scene());
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->path(), "/OrbitCam");
  const Vec3 first = cam->position();
  const float radius = ground_distance(first, car().buses[0]->position());
  EXPECT_GT(radius, 8.0f);
  EXPECT_LT(radius, 20.0f);
  // 1,000 frames later the view has moved round the same bus (it does not stand still).
  frames(1000);
  // This is the straight line between start and end, not the path travelled: a speed that
  // completed a whole turn in these frames would bring the view back and fail here.
  EXPECT_GT(length(cam->position() - first), 3.0f);
  EXPECT_NEAR(ground_distance(cam->position(), car().buses[0]->position()), radius, 0.5f);
  // Browsing carries the orbit to the next bus as the garage's glide reaches it.
  right();
  // At 6% a frame, 240 frames leave less than a millionth of the glide, so the orbit has settled
  // round the second bus.
  frames(240);
  EXPECT_NEAR(ground_distance(cam->position(), car().buses[1]->position()), radius, 0.5f);
  EXPECT_EQ(drawing_camera(engine->scene()), cam);
}

TEST_F(GarageTest, WheelsTurnOnTheirAxlesAndTheBadgeSpins) {
  set_time_scale(0);  // as a paused level would leave it
  load(scenes::CarSelection);
  EXPECT_DOUBLE_EQ(time_scale(), 1.0) << "a wheelrotation's start sets the time scale to 1";
  GameObject* wheel = find("/Buses/Bus1/Wheel1");
  GameObject* rear = find("/Buses/Bus1/Wheel4");
  GameObject* badge = find("/Showroom/Badge");
  ASSERT_TRUE(wheel && rear && badge);
  // The wheel's own x axis in world space; a turn about the axle must leave it where it is.
  const Vec3 axle = wheel->rotation().rotate({1, 0, 0});
  const Vec3 spoke0 = wheel->child(1)->position() - wheel->position();
  const Vec3 up0 = rear->rotation().rotate({0, 1, 0});
  // The badge turns about its z axis, which therefore never moves, so its x axis is followed
  // instead.
  const Vec3 badge0 = badge->rotation().rotate({1, 0, 0});
  wait(0.25);  // 200 degrees a second: 50 degrees
  const Vec3 up1 = rear->rotation().rotate({0, 1, 0});
  // The angle between the same local axis before and after is the turn made. The clamp is needed
  // because rounding can push the dot product just past 1, where acos gives NaN.
  EXPECT_NEAR(std::acos(std::clamp(dot(up0, up1), -1.0f, 1.0f)) / kDegToRad, 50.0f, 2.0f);
  // The axle keeps its direction: the wheel turns about it, not about the bus's height.
  EXPECT_GT(dot(axle, wheel->rotation().rotate({1, 0, 0})), 0.999f);
  // The part keeps its distance from the hub, so it goes round with the wheel and is neither
  // stretched nor left behind.
  EXPECT_NEAR(length(wheel->child(1)->position() - wheel->position()), length(spoke0), 1e-3);
  // The badge turns 10 degrees a second about its own z.
  wait(0.75);
  const Vec3 badge1 = badge->rotation().rotate({1, 0, 0});
  // badge0 was read before the first wait, so the two waits add up: 0.25 + 0.75 = 1 second, hence
  // 10 degrees.
  EXPECT_NEAR(std::acos(std::clamp(dot(badge0, badge1), -1.0f, 1.0f)) / kDegToRad, 10.0f, 0.5f);
}

TEST_F(GarageTest, TheCardNamesTheBusOnShowWithItsFigures) {
  load(scenes::CarSelection);
  const char* names[] = {"City Bus", "Low-Floor Bus", "Articulated Bus", "Double-Decker", "Coach", "Minibus",
                         "School Bus"};
  // Reads the text afresh on each call, since the card is rewritten as the bus on show changes.
  auto card = [&] { return find("/Canvas/BusCard/Info")->get_component<Text>()->text; };
  for (int n = 0; n < 7; ++n) {
    if (n > 0) right();
    frames(1);
    SCOPED_TRACE(names[n]);
    const BusSpec* spec = car().buses[static_cast<size_t>(n)]->get_component<BusSpec>();
    ASSERT_TRUE(spec);
    // The expected figures come from the same function the card is compared with, so the two
    // checks below make sure that they are not empty or zero.
    EXPECT_EQ(card(), std::string(names[n]) + "\n" + BusCard::figures(*spec));
    EXPECT_GT(spec->seats, 0);
    EXPECT_NE(card().find("km/h"), std::string::npos);
  }
  // Back to the first: the card follows.
  for (int n = 0; n < 6; ++n) left();
  frames(1);
  // Eight characters are exactly the length of "City Bus"; the figures that follow are not
  // compared.
  EXPECT_EQ(card().substr(0, 8), "City Bus");
}

// ---- orbit camera ----

class OrbitCameraTest : public GameFixture {
 protected:
  GarageOrbitCamera& orbit() { return *find("/OrbitCam")->get_component<GarageOrbitCamera>(); }
  /// One frame with the pointer at (x, y), held or not.
  void pointer(float x, float y, bool down) {
    InputState& in = engine->input();
    // Pressed and released are changes against the frame before, so both are worked out before
    // pointer_down is overwritten.
    in.pointer_pressed = down && !in.pointer_down;
    in.pointer_released = !down && in.pointer_down;
    in.pointer_down = down;
    in.pointer_x = x;
    in.pointer_y = y;
    engine->frame();
    // Cleared so that later frames do not see the same press again. pointer_down keeps its value:
    // after drag() the pointer is still held.
    in.pointer_pressed = in.pointer_released = false;
  }
  /// Presses at (400, 300) and drags to (400 + dx, 300 + dy) in four frames.
  void drag(float dx, float dy) {
    pointer(400, 300, true);
    // The product is formed in float before the division, so the steps are even quarters and the
    // last lands exactly on the end point.
    for (int i = 1; i <= 4; ++i) pointer(400 + dx * i / 4, 300 + dy * i / 4, true);
  }
};

TEST_F(OrbitCameraTest, ShortOrSingleAxisDragEndsWithTheRelease) {
  load(scenes::CarSelection);
  drag(40, 3);
  EXPECT_TRUE(GarageOrbitCamera::dragging);
  pointer(440, 303, false);
  EXPECT_FALSE(GarageOrbitCamera::dragging);
  // The totals run from the press to the release: 440 - 400 and 303 - 300. A drag this short in y
  // ends in the very frame of the release, unlike the 40 by 40 one below.
  EXPECT_FLOAT_EQ(orbit().drag_x, 40);
  EXPECT_FLOAT_EQ(orbit().drag_y, 3);
}

TEST_F(OrbitCameraTest, LongDragLingersUntilStartCountingEndsIt) {
  load(scenes::CarSelection);
  drag(40, 40);
  pointer(440, 340, false);
  EXPECT_TRUE(GarageOrbitCamera::dragging);
  // With no pointer held there is nothing to follow: the yaw holds.
  float yaw = orbit().x;
  // The pointer jumps 80 to the right while nothing is held, which must not turn the camera.
  pointer(520, 340, false);
  EXPECT_TRUE(GarageOrbitCamera::dragging);
  EXPECT_FLOAT_EQ(orbit().x, yaw);
  // The drag outlasts two released frames and must be over after at most three more.
  frames(3);
  EXPECT_FALSE(GarageOrbitCamera::dragging);
}

TEST_F(OrbitCameraTest, DragTurnsAndPitchIsHeldAtItsLimit) {
  load(scenes::CarSelection);
  GarageOrbitCamera& o = orbit();
  // Stops the turning that goes on without a drag, so that the yaw changes through the drag alone.
  o.idle_turn_speed = 0;
  float yaw = o.x;
  drag(10, 0);
  // Four moves of 2.5 add up to 10, each unit worth yaw_speed * 0.02. The press itself must add
  // nothing, wherever the pointer was before.
  EXPECT_NEAR(o.x, yaw + 10 * o.yaw_speed * 0.02f, 1e-2);
  // Far upwards: the pitch would go far below the lower limit.
  drag(0, -2000);
  // The limit is met exactly, not approached: the pitch is clamped however far the pointer goes.
  EXPECT_FLOAT_EQ(o.y, o.min_pitch);
  // Lets go where the drag stopped, at 300 - 2000 = -1700, so the release adds no movement.
  pointer(400, -1700, false);
}

TEST_F(OrbitCameraTest, WithoutDragItTurnsByRotationSpeedAndFollowsTheTarget) {
  load(scenes::CarSelection);
  GarageOrbitCamera& o = orbit();
  o.idle_turn_speed = 0;
  float yaw = o.x;
  frames(10);
  EXPECT_FLOAT_EQ(o.x, yaw);
  GameObject* bus = o.buses[0].get();
  bus->set_position(bus->position() + Vec3{3, 0, 0});
  frames(1);
  // The camera sits o.distance behind the bus along its own line of sight, so moving the bus by 3
  // moves the camera by 3 within one frame.
  Vec3 expected = o.rotation.rotate({0, 0, -o.distance}) + bus->position();
  EXPECT_NEAR(find("/OrbitCam")->position().x, expected.x, 1e-3);
  EXPECT_NEAR(length(find("/OrbitCam")->position() - bus->position()), o.distance, 1e-3);
  o.idle_turn_speed = 1;
  frames(60);
  // Sixty frames at an idle speed of 1 turn the view as far as dragging the pointer by one unit.
  EXPECT_NEAR(o.x, yaw + o.yaw_speed * 0.02f, 0.05);
}

TEST_F(OrbitCameraTest, FingerDragTurnsAtTheTouchRateAndASecondFingerEndsIt) {
  load(scenes::CarSelection);
  GarageOrbitCamera& o = orbit();
  o.idle_turn_speed = 0;
  InputState& in = engine->input();
  auto touch = [&](float x, TouchPoint::Phase phase) {
    // The list is replaced for each frame, with the same finger id, so the camera sees one finger
    // moving on.
    in.touches = {TouchPoint{1, x, 300, phase}};
    engine->frame();
  };
  float yaw = o.x;
  touch(400, TouchPoint::began);
  for (int i = 1; i <= 4; ++i) touch(400 + 5.0f * i, TouchPoint::moved);
  EXPECT_TRUE(GarageOrbitCamera::dragging);
  // Four moves of 5 make 20 units, at 0.008 a unit where the pointer has 0.02.
  EXPECT_NEAR(o.x, yaw + 20 * o.yaw_speed * 0.008f, 1e-2);
  // The first finger rests and a second arrives. The drag ends in this same frame and does not
  // linger as after a long pointer drag.
  in.touches = {TouchPoint{1, 420, 300, TouchPoint::stationary}, TouchPoint{2, 900, 300, TouchPoint::began}};
  engine->frame();
  EXPECT_FALSE(GarageOrbitCamera::dragging);
  in.touches.clear();
}

// One turn of 360 is added or taken off before the limits apply: -400 becomes -40 and is held at
// -20, 400 becomes 40 and passes. 100 and -30 need no turn and are simply clamped.
TEST_F(OrbitCameraTest, ClampAngleWrapsOnceThenClamps) {
  struct Case {
    float in, out;
  } cases[] = {{-400, -20}, {10, 10}, {400, 40}, {100, 80}, {-30, -20}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(GarageOrbitCamera::clamp_angle(c.in, -20, 80), c.out) << c.in;
}

}  // namespace
}  // namespace busline::testing
