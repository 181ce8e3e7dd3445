/*
 * Poses the emitter's children as puffs, working out each one's place, size and alpha from the
 * clock instead of stepping it frame by frame. Only a puff's birth point and speed are stored, and
 * pose() renews them when its life number changes. start() must run first, as it sizes puffs_ to
 * the children present then; children added later are not moved.
 */
#include "game/props/particles.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/render_components.h"
#include "engine/type_builder.h"

namespace busline {

float Particles::random(int64_t cycle, uint32_t index, uint32_t salt) const {
  // A stateless hash of (seed, particle, life, what): the same puff every run.
  uint64_t h = static_cast<uint64_t>(static_cast<uint32_t>(seed)) * 0x9E3779B97F4A7C15ull;
  h ^= (static_cast<uint64_t>(cycle) + 0x632BE59BD9B4E019ull) * 0xBF58476D1CE4E5B9ull;
  h ^= (static_cast<uint64_t>(index) << 32 | salt) * 0x94D049BB133111EBull;
  h ^= h >> 31;
  h *= 0xD6E8FEB86CF1E4B5ull;
  h ^= h >> 29;
  // The top 24 bits give 0..16777215; divided by 8388608 and less 1, that is -1 up to just under
  // 1.
  return static_cast<float>(h >> 40) / static_cast<float>(1ull << 23) - 1.0f;
}

void Particles::start() {
  clock_ = 0;
  // A fresh Puff has cycle -1 while the clock starts in cycle 0, so the first pose() gives every
  // child a birth.
  puffs_.assign(static_cast<size_t>(game_object().child_count()), Puff{});
  pose();
}

void Particles::update() {
  clock_ += delta_time();
  pose();
}

void Particles::pose() {
  const float life = std::max(lifetime, 1e-3f);
  const size_t n = puffs_.size();
  const Vec3 here = game_object().position();
  const Quat turn = game_object().rotation();
  for (size_t i = 0; i < n; ++i) {
    GameObject* p = game_object().child(static_cast<int>(i));
    if (!p) continue;
    // Evenly staggered lives, so the stream never pulses.
    const double t = clock_ / life + static_cast<double>(i) / static_cast<double>(n);
    // With a lifetime of 1.5 s, a clock of 3 s and child 1 of 4, t is 2.25: cycle 2, a quarter of
    // the way through.
    const int64_t cycle = static_cast<int64_t>(std::floor(t));
    const float age = static_cast<float>(t - std::floor(t));  // 0..1 of its life
    Puff& puff = puffs_[i];
    if (puff.cycle != cycle) {
      // Born where the emitter is now: a moving bus leaves its puffs behind.
      const auto idx = static_cast<uint32_t>(i);
      puff.cycle = cycle;
      puff.origin = here + Vec3{random(cycle, idx, 1), random(cycle, idx, 2) * 0.5f, random(cycle, idx, 3)} * radius;
      // The emitter's rotation counts only at birth, so a later turn does not bend puffs already
      // out. The spread is added along world axes.
      puff.speed = turn.rotate(velocity) + Vec3{random(cycle, idx, 4), random(cycle, idx, 5), random(cycle, idx, 6)} * spread;
    }
    const float s = age * life;  // seconds
    p->set_position(puff.origin + puff.speed * s + Vec3{0, 0.5f * rise * s * s, 0});
    const float size = start_size + (end_size - start_size) * age;
    p->set_local_scale({size, size, size});
    if (MeshRenderer* m = p->get_component<MeshRenderer>()) m->color.a = start_alpha + (end_alpha - start_alpha) * age;
  }
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT(Particles) {
  t.field("velocity", &Particles::velocity);
  t.field("spread", &Particles::spread);
  t.field("rise", &Particles::rise);
  t.field("radius", &Particles::radius);
  t.field("lifetime", &Particles::lifetime);
  t.field("start_size", &Particles::start_size);
  t.field("end_size", &Particles::end_size);
  t.field("start_alpha", &Particles::start_alpha);
  t.field("end_alpha", &Particles::end_alpha);
  t.field("seed", &Particles::seed);
}
