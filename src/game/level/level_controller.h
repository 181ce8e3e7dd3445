#pragma once
// The driving scene's level controller. One sits on an object that is never
// hidden (progress loop, buttons, their sequences) and one on every bus (the
// bus's trigger answers, which freeze, free or hide that bus).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/animator.h"
#include "engine/component.h"
#include "engine/handles.h"
#include "engine/render_components.h"
#include "engine/sequence.h"
#include "engine/ui.h"

namespace busline {

class Rigidbody;

class LevelController : public Component {
 public:
  // Process-wide state.
  /// The controller of the driving scene now loaded.
  static CompRef<LevelController> instance;
  /// The level in play has been failed.
  static bool fail;
  /// The level in play has been completed.
  static bool complete;
  /// The level just completed was the last of modes 1 to 3 (10, 20 or 30).
  static bool mode_end_reached;
  /// What failed the level, for the result screen ("The bus touched the boundary ahead"); empty
  /// when nothing said. Cleared with `fail`.
  static std::string fail_reason;

  // Level roots and environments.
  /// Root of every object that belongs only to level N, at N - 1 (data names "level1" … "level40").
  std::array<ObjRef, 40> levels;
  /// Environment of mode 1 (levels 1 to 10).
  ObjRef mode1_environment;
  /// Road network of the mode-1 environment; also shown in levels 11, 12 and 31 to 40.
  ObjRef mode1_roads;
  /// Environment of mode 2 (levels 11 to 20).
  ObjRef mode2_environment;
  /// Environment of mode 3 (levels 21 to 30).
  ObjRef mode3_environment;
  /// Holder of the parking controls of levels 21 to 30.
  ObjRef parking_controls;
  /// Parking-bay objects of levels 21 to 30.
  ObjRef parking_bays;
  /// Intro panel of level 20 + K, at K - 1 (data names "d1" … "d10").
  std::array<ObjRef, 10> intro_panels;
  /// Shown at creation; hidden by the groups of levels 11 to 30.
  ObjRef opening_cover;
  /// Environment of mode 4 (levels 31 to 40, and level 30).
  ObjRef mode4_environment;

  // Route markers, passengers and cameras.
  /// Markers shown at the "goodluck" volume.
  ObjRef route_marker1, route_marker2, route_marker3;
  /// Good-luck sign, hidden at the "goodluck" volume.
  ObjRef good_luck_sign;
  /// Sign shown between the "enter" and "exit" volumes.
  ObjRef turn_sign;
  /// Passenger waiting at pick-up point K, at K - 1; the last one is a second passenger at
  /// pick-up point 1 (data names "tuorist1" … "tuorist11").
  std::array<ObjRef, 11> tourists;
  /// Passenger figure shown at the destination of stop K, at K - 1 ("tuorist1d" … "tuorist10d").
  std::array<ObjRef, 10> tourist_destinations;
  /// The object tagged "see1" that waiting passengers turn to face.
  ObjRef passenger_look_target;
  /// Animators of `tourists`, element for element, fetched at the start step ("anim1" … "anim11").
  std::array<CompRef<Animator>, 11> tourist_animators;
  /// Stop camera (see the stop table).
  ObjRef stop_camera;
  /// The other stop camera.
  ObjRef other_stop_camera;
  /// The vehicle's driving camera.
  ObjRef driving_camera;

  // Lighting, sound and panels.
  /// Pause panel.
  ObjRef pause_panel;
  /// Daylight.
  ObjRef daylight;
  /// Night lights.
  ObjRef night_lights;
  /// Day button, shown at night.
  ObjRef day_button;
  /// Night button, shown by day.
  ObjRef night_button;
  /// Day sky; made the skybox at creation.
  CompRef<SkyMaterial> day_sky;
  /// Night sky.
  CompRef<SkyMaterial> night_sky;
  /// Destination whose sound a drop-off last started; destroyed 1 s later.
  ObjRef dropoff_sound_holder;
  /// Boarding passenger whose sound was last started; destroyed 0.7 s later.
  ObjRef boarding_sound_holder;
  /// Full-screen panel shown for 1.5 s before the pause panel.
  ObjRef advert_panel;
  /// Fire mission scene (at least two children, the first with a child).
  ObjRef fire_mission;
  /// Gym mission scene.
  ObjRef gym_mission;
  /// The fire's particle effect.
  ObjRef fire_particles;
  /// The vehicle's on-screen driving controls.
  ObjRef driving_controls;
  /// Instructions panel of mode 4.
  ObjRef instructions_panel;
  /// Mission alert panel.
  ObjRef alert_image;
  /// Text of the instructions panel.
  CompRef<Text> instructions_text;
  /// Text of the alert panel.
  CompRef<Text> alert_text;
  /// Seat button of levels 30 to 40.
  ObjRef seat_button;
  /// Refuelling cut scene; its third child holds one bus copy per bus number.
  ObjRef refuel_cut_scene;
  /// Refuel button of the refuelling cut scene.
  ObjRef refuel_button;

  // Bus, start points and level state.
  /// The drivable buses; index = bus number, in garage order.
  std::vector<ObjRef> buses;
  /// Start markers; entry N - 1 is the start of level N.
  std::vector<ObjRef> start_points;
  /// Bus number in play (saved "Bus_No"; 0 when that names no bus of the list).
  int32_t bus_number = 0;
  /// Copy of saved "level", taken at the start step.
  int32_t level_number = 0;
  /// Instruction text per level; entry N - 1 belongs to level N.
  std::vector<std::string> level_instructions;

  // Call-ins.
  void awake() override;
  void start() override;
  void update() override;
  void on_trigger_enter(GameObject& other) override;

  // Button handlers.
  void close_instructions();
  void pause();
  void resume();
  void restart();
  void home();
  void close_intro_panels();
  void switch_to_night();
  void switch_to_day();
  void level_button(std::string btn);

  // Timed sequences.
  Sequence end_drop_camera();
  Sequence clear_dropoff_sound();
  Sequence clear_boarding_sound();
  Sequence end_fire_mission();
  Sequence hide_alert();
  Sequence advert_then_pause();
  Sequence finish_after_refuel();

  /// Level root N (1..40); an empty handle outside that range.
  ObjRef level_root(int n) const;
  /// Intro panel K (1..10: d1..d10); an empty handle outside that range.
  ObjRef intro_panel(int k) const;

 private:
  /// The rigid body of the object carrying this controller (null on the never-hidden one).
  Rigidbody* body() const;
  void freeze(bool kinematic) const;
  /// Fails the level, saying why: the bus touched `boundary`.
  void fail_at_boundary(const GameObject& boundary);
  void run_level_group(int n);
  /// The level's set-up of the start step (bus on its start point, advertising, panels, level
  /// groups); runs on the level controller only.
  void set_up_level(int32_t saved_bus);
  /// The bus in play (the one of `bus_number`), or null.
  Rigidbody* driven_body() const;
  /// A panel covers the road: advertisement, pause, instructions or an intro panel.
  bool road_covered() const;
  /// While a panel covers the road, holds the bus at rest; lets it go, at its old speed, after.
  void hold_while_paused();
  /// Puts the focus on the way out of a panel as it appears.
  void focus_panel_button();

  /// The pause hold has the bus now.
  bool pause_held_ = false;
  /// The result screen has been asked for (once per level).
  bool result_requested_ = false;
  /// It did not load: the level stopped.
  bool result_refused_ = false;
  /// The pause hold made the bus kinematic itself (a stop's freeze is left to its sequence).
  bool pause_froze_ = false;
  /// The panel whose way out last got the focus (compared only, never followed).
  const GameObject* focused_panel_ = nullptr;
};

}  // namespace busline
