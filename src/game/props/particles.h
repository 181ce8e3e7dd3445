#pragma once
// A cheap puff emitter: its children are the particles (each with a mesh renderer), recycled in
// turn. Each one starts at the emitter, drifts with `velocity` plus a seeded random spread, grows
// and fades over its lifetime, then starts again. Driven by game time and its seed alone, so a
// headless run shows the same puffs every time. Exhaust, flames and smoke.
#include <cstdint>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/color.h"

namespace busline {

class Particles : public Component {
 public:
  Vec3 velocity{0, 1, 0};  ///< m/s at birth, in the emitter's own axes (a bus's exhaust points back)
  float spread = 0.3f;     ///< m/s: the most a particle's velocity differs from `velocity`, per axis
  float rise = 0;          ///< m/s²: upward pull (hot gas), negative for a fall
  float radius = 0.1f;     ///< m: particles are born this far about the emitter at most
  float lifetime = 1.5f;   ///< s
  float start_size = 0.2f; ///< m, the particle's scale at birth
  float end_size = 0.8f;   ///< m, at the end of its life
  float start_alpha = 0.8f;
  float end_alpha = 0;
  int32_t seed = 1;        ///< different emitters, different puffs

  void start() override;
  void update() override;

 private:
  struct Puff {
    int64_t cycle = -1;  ///< which life of this particle is showing
    Vec3 origin{};       ///< world, m
    Vec3 speed{};        ///< world, m/s
  };
  float random(int64_t cycle, uint32_t index, uint32_t salt) const;  // -1..1
  void pose();
  std::vector<Puff> puffs_;
  double clock_ = 0;  ///< game seconds since start
};

}  // namespace busline
