#pragma once
// What the refuel button's press shows and sounds: the pump's nozzle turns over into the bus's
// filler, a fuel gauge fills over the seconds the refuelling lasts, and the pump is heard. It
// starts when the button's own animation does (the press enables it).
#include "engine/audio.h"
#include "engine/component.h"
#include "engine/handles.h"
#include "engine/math.h"

namespace busline {

class RefuelFeedback : public Component {
 public:
  /// The refuel button; its animator is enabled by the press.
  ObjRef button;
  /// Gauge panel, shown from the press on; `fill` is its bar, grown from the left.
  ObjRef gauge;
  ObjRef fill;
  /// The pump's nozzle: its idle swing (an Animator, if any) stops at the press and it turns, about
  /// its up axis, to `nozzle_degrees`.
  ObjRef nozzle;
  float nozzle_degrees = 70;
  /// Seconds the nozzle takes to go in, and the gauge to fill.
  float nozzle_seconds = 0.8f;
  float fill_seconds = 4;
  /// The pump's sound.
  CompRef<AudioSource> sound;
  /// How full the gauge is, 0..1 (read by scripts).
  float filled = 0;

  void update() override;

 private:
  bool started_ = false;
  double started_at_ = 0;  ///< game seconds
  float full_width_ = 0;   ///< reference px of the bar when full
  Quat nozzle_from_{};     ///< the nozzle's turn when the press came
};

}  // namespace busline
