#pragma once
// The bus garage's controller: browse the buses, buy them with points, select one.
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/ui.h"

namespace busline {

class Animator;

class GarageController : public Component {
 public:
  /// Showcases and buttons of the three-bus pair (next / previous).
  ObjRef pair_showcase, pair_next_button, pair_previous_button, second_showcase, third_showcase;
  /// Panel that `close_panels` hides.
  ObjRef no_network_panel;
  /// Panel shown by `show_advert_panel`, hidden by `close_panels`.
  ObjRef advert_panel;
  /// The buses in browsing order; the position is the bus number.
  std::vector<ObjRef> buses;
  /// The garage camera, glided every frame.
  ObjRef garage_camera;
  /// Browse-right button; not interactable at the right end.
  CompRef<Button> next_button;
  /// Browse-left button; not interactable at the left end.
  CompRef<Button> previous_button;
  /// Camera point of each bus, by bus number.
  std::vector<ObjRef> camera_points;
  /// Number of the bus on show.
  int32_t bus_on_show = 0;
  /// Set by the first browse: the camera glides to the bus on show, faster.
  bool camera_gliding = false;
  /// Shown while the bus on show is owned.
  ObjRef select_button;
  /// Shown while the bus on show is locked.
  ObjRef buy_button;
  /// Lock sign, shown while the bus on show is locked.
  ObjRef lock_image;
  /// Shown when the points do not cover the price.
  ObjRef not_enough_points_panel;
  /// Price of the bus on show; its object is shown only while that bus is locked.
  CompRef<Text> price_text;
  /// The points held.
  CompRef<Text> points_text;

  void start() override;
  void update() override;

  void select_bus(std::string btn);
  void buy();
  void close_not_enough_points();
  void select();
  void back();
  void show_advert_panel();
  void close_panels();
  void next();
  void previous();

  /// Whether bus `n` of `buses` is owned (false for a number outside the list).
  bool owned(int n) const;

 private:
  void set_bus_param(int n, bool on);
  int last_bus() const { return static_cast<int>(buses.size()) - 1; }
  /// The last bus the browse buttons reach: number 6 (the driving scene has seven), or the list's end.
  int last_browsable() const { return last_bus() < 6 ? last_bus() : 6; }
  /// "Bus_No" must name an owned bus when the driving scene starts.
  void keep_bus_no_owned();
  /// The last owned bus on show this visit (bus 0 is owned at every start).
  int last_owned_shown_ = 0;
};

}  // namespace busline
