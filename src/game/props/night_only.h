#pragma once
// Draws its object's meshes only under a night sky: the pools of light under street lamps,
// which would read as painted discs by day.
#include "engine/component.h"
#include "engine/color.h"

namespace busline {

class NightOnly : public Component {
 public:
  /// Whether the scene's sky was a night sky at the last update.
  bool night() const { return night_; }
  void start() override;
  void update() override;

 private:
  void apply(bool always);
  bool night_ = false;
  unsigned sky_version_ = 0;
};

}  // namespace busline
