#pragma once
// The bus-side stop controller: answers the bus's contacts with route markers
// (pick-up, drop-off, cut-scene stops, the level-35 finish) by freezing the bus,
// swapping the driving view for a stop camera or cut scene, and running the
// timed sequence that gives the bus back or ends the level.
#include <cstdint>
#include <vector>

#include "engine/audio.h"
#include "engine/component.h"
#include "engine/handles.h"
#include "engine/sequence.h"
#include "engine/ui.h"

namespace busline {

class StopController : public Component {
 public:
  /// Level number (1..40) copied from saved "level" at start; selects the per-level rows.
  int32_t level_number = 0;
  /// Carries the door animator (bool "doors": true = open).
  ObjRef doors;
  /// Camera shown while passengers board or alight.
  ObjRef stop_camera;
  /// The vehicle's driving camera.
  ObjRef driving_camera;
  /// The vehicle's on-screen control canvas.
  ObjRef driving_controls;
  /// Bus-stop cut scene; child 2 is hidden when the stop ends.
  ObjRef bus_stop_cut_scene;
  /// Shown at the end of every cut-scene stop.
  ObjRef shown_after_cut_scene;
  /// Hospital cut scene; child 0 is hidden when the stop ends.
  ObjRef hospital_cut_scene;
  /// Crane cut scene with an animator; child 1 is shown for the stop.
  ObjRef crane_cut_scene;
  /// School cut scene with an animator; child 2 is shown for the stop.
  ObjRef school_cut_scene;
  /// Taxi cut scene (animator on its parent); child 3 is shown for the stop.
  ObjRef taxi_cut_scene;
  /// Airport-entrance cut scene; child 2 is hidden when the stop ends.
  ObjRef airport_entrance_cut_scene;
  /// Airport cut scene; it and its parent are shown, the parent hidden at the end.
  ObjRef airport_cut_scene;
  /// Police cut scene; child 2 is hidden when the stop ends.
  ObjRef police_cut_scene;
  /// Passenger walkers: all board; mode-4 levels pick which alight by index.
  std::vector<ObjRef> slot_passengers;
  /// Further passenger walkers that board and alight in every level.
  std::vector<ObjRef> round_trip_passengers;
  /// On-screen passenger count, set after boarding in the levels of the boarding table.
  CompRef<Text> passenger_count_text;
  /// Seat animation, shown after boarding for 1.4 s per passenger.
  ObjRef seat_animation;
  /// Played when the bus is released after boarding.
  CompRef<AudioSource> welcome_sound;
  /// Played on contact with a destination marker.
  CompRef<AudioSource> drop_off_sound;
  /// Played on contact with a pick-up marker.
  CompRef<AudioSource> pick_up_sound;

  void start() override;
  void on_trigger_enter(GameObject& other) override;

  /// Holds the bus for a cut scene, then puts every cut scene's actor away and gives the bus back.
  Sequence end_cut_scene_stop();
  /// Doors open, passengers walk in, doors close, the bus is released and the seats shown.
  Sequence board_passengers();
  /// Doors open, this level's passengers walk out, doors close, the level completes.
  Sequence let_passengers_off();
  /// Hide the seat animation after 1.4 s per passenger on the label (one to four).
  Sequence hide_seats_after_one();
  Sequence hide_seats_after_two();
  Sequence hide_seats_after_three();
  Sequence hide_seats_after_four();

  /// One row of the boarding table: what the screen shows after boarding in a level.
  struct BoardingRow {
    int32_t level;
    const char* label;                           ///< passenger count shown
    Sequence (StopController::*seat)();       ///< hides the seat animation later
  };
  /// The boarding row of `level`, or nullptr when the level has none.
  static const BoardingRow* boarding_row(int32_t level);
  /// Indices into `slot_passengers` told to alight in `level`, in order (empty: none).
  static std::vector<int> alighting_entries(int32_t level);

 private:
  void freeze(bool frozen) const;
  void set_doors(bool open) const;
  /// Controls first, then the camera, as every scenario stop does.
  void hide_driving_view() const;
};

}  // namespace busline
