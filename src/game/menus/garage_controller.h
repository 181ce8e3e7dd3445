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
  ObjRef car1, nxtbtn, prebtn, car2, car3;
  /// Panel that `cross` hides.
  ObjRef badnetpanel;
  /// Panel shown by `showadpanel`, hidden by `cross`.
  ObjRef adpanel;
  /// The buses in browsing order; the position is the bus number.
  std::vector<ObjRef> BUSES;
  /// The garage camera, glided every frame.
  ObjRef Main_cam;
  /// Browse-right button; not interactable at the right end.
  CompRef<Button> NXT;
  /// Browse-left button; not interactable at the left end.
  CompRef<Button> PREV;
  /// Camera point of each bus, by bus number.
  std::vector<ObjRef> Bus_points;
  /// Number of the bus on show.
  int32_t NextPrevCounter = 0;
  /// Set by the first browse: the camera glides to the bus on show, faster.
  bool cam_Speed = false;
  /// Shown while the bus on show is owned.
  ObjRef Select_button;
  /// Shown while the bus on show is locked.
  ObjRef buy_button;
  /// Lock sign, shown while the bus on show is locked.
  ObjRef lock_image;
  /// Shown when the points do not cover the price.
  ObjRef NotEnoughCash_Panel;
  /// Price of the bus on show; its object is shown only while that bus is locked.
  CompRef<Text> cars_text;
  /// The points held.
  CompRef<Text> total_point_text;

  void start() override;
  void update() override;

  void Bus_Selection(std::string btn);
  void BuyFun();
  void ok_not_enough_cash();
  void select();
  void back();
  void showadpanel();
  void cross();
  void next();
  void previous();

  /// Whether bus `n` of `BUSES` is owned (false for a number outside the list).
  bool owned(int n) const;

 private:
  void set_bus_param(int n, bool on);
  int last_bus() const { return static_cast<int>(BUSES.size()) - 1; }
  /// The last bus the browse buttons reach: number 6 (the driving scene has seven), or the list's end.
  int last_browsable() const { return last_bus() < 6 ? last_bus() : 6; }
  /// "Bus_No" must name an owned bus when the driving scene starts.
  void keep_bus_no_owned();
  /// The last owned bus on show this visit (bus 0 is owned at every start).
  int last_owned_shown_ = 0;
};

}  // namespace busline
