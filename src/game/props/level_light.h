#pragma once
// A level's own light between day and night: while its level is shown and the day sky is up, the
// sky is the dusk one and the sun hangs low, warm and weaker; the NIGHT button's sky is left as
// it is, and the sun is given back as it was whenever the dusk is not shown.
#include "engine/component.h"
#include "engine/handles.h"
#include "engine/render_components.h"
#include "engine/type_builder.h"

namespace busline {

class LevelLight : public Component {
 public:
  /// The day sky (the one the DAY button puts up); it stands for the dusk one in this level.
  CompRef<SkyMaterial> day;
  /// The dusk sky.
  CompRef<SkyMaterial> dusk;
  /// The sun: the scene's directional light.
  ObjRef sun;
  Color sun_color{1.0f, 0.66f, 0.42f, 1};
  float sun_intensity = 0.7f;
  /// The low sun's direction, degrees: its height over the horizon and its heading.
  float sun_pitch = 14;
  float sun_yaw = 150;

  bool dusk_shown() const { return applied_; }
  void update() override;
  void on_disable() override;

 private:
  void give_sun_back();
  bool applied_ = false;
  Color kept_color_{};
  float kept_intensity_ = 1;
  Quat kept_rotation_{};
};

}  // namespace busline
