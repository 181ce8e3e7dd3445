/*
 * Plays one motion per object, picked by the motion string on each update and gated by a bool
 * parameter. Swing, slide and bob are computed from the pose saved in awake, so they overwrite
 * moves made elsewhere to the same position or rotation. Spin instead adds to the current
 * rotation, walk poses children, and blink switches mesh renderers.
 */
#include "engine/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/render_components.h"

namespace busline {

void Animator::awake() {
  base_position_ = game_object().local_position();
  base_rotation_ = game_object().local_rotation();
}

void Animator::update() {
  if (motion.empty()) return;
  const float dt = static_cast<float>(delta_time());
  const bool on = parameter.empty() || get_bool(parameter);
  GameObject& o = game_object();
  if (motion == "spin") {
    if (on) o.rotate_local(axis, speed * dt);
    return;
  }
  if (motion == "swing" || motion == "slide") {
    float target = on ? 1.0f : 0.0f;
    float step = speed * dt;
    // Progress moves linearly and stops at the target, so a parameter flipped midway reverses from
    // where it is. At speed 2 a full move takes 0.5 s.
    progress_ = progress_ < target ? std::min(target, progress_ + step) : std::max(target, progress_ - step);
    // Smoothstep: progress 0.25 gives about 0.156, so a 90 degree swing stands near 14 degrees.
    float eased = progress_ * progress_ * (3 - 2 * progress_);
    if (motion == "swing")
      o.set_local_rotation(base_rotation_ * Quat::axis_angle(axis, amount * eased));
    else
      o.set_local_position(base_position_ + normalize(axis) * (amount * eased));
    return;
  }
  if (motion == "walk") {
    // The walker moves its own object; the cycle sways its first child (the figure) only, and
    // swings that figure's legs and arms (children named LegL, LegR, ArmL, ArmR) in step.
    if (on) phase_ += dt * speed * 6.2831853f;
    idle_ += dt;
    progress_ = on ? 1.0f : 0.0f;
    if (GameObject* figure = o.child(0)) {
      // Standing, a person shifts their weight slowly; walking, they rock with each step.
      const float sway = on ? std::sin(phase_) * 6.0f : std::sin(idle_ * 1.3f) * 1.2f;
      figure->set_local_rotation(Quat::axis_angle({0, 0, 1}, sway));
      const float stride = on ? std::sin(phase_) : 0.0f;
      const float rest = on ? 0.0f : std::sin(idle_ * 0.9f) * 2.0f;
      for (int i = 0; i < static_cast<int>(figure->child_count()); ++i) {
        GameObject* limb = figure->child(i);
        if (!limb) continue;
        const std::string& n = limb->name();
        float angle = 0;
        if (n == "LegL") angle = 26.0f * stride;
        else if (n == "LegR") angle = -26.0f * stride;
        else if (n == "ArmL") angle = -20.0f * stride + rest;
        else if (n == "ArmR") angle = 20.0f * stride - rest;
        else continue;
        // Replaces the limb's whole local rotation, so any authored one is lost.
        limb->set_local_rotation(Quat::axis_angle({1, 0, 0}, angle));
      }
    }
    return;
  }
  if (motion == "blink") {
    if (on) phase_ = std::fmod(phase_ + dt * speed, 1.0f);
    // With amount 0.5 and phase 0.25 the sum is 0.75, dark, while a lamp with amount 0 is lit.
    const bool lit = on && std::fmod(phase_ + amount, 1.0f) < 0.5f;
    for (const auto& c : o.components())
      if (auto* m = dynamic_cast<MeshRenderer*>(c.get()); m && m->enabled() != lit) m->set_enabled(lit);
    return;
  }
  if (motion == "bob") {
    if (on) phase_ += dt * speed * 6.2831853f;
    // The absolute value gives two rises per phase cycle; switching off drops straight to the base
    // height.
    float bob = on ? std::fabs(std::sin(phase_)) * amount : 0.0f;
    o.set_local_position({base_position_.x, base_position_.y + bob, base_position_.z});
  }
}

}  // namespace busline
