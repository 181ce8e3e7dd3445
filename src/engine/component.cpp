/*
 * Keeps a component's enabled flag in step with its on_enable and on_disable call-ins, and passes
 * its sequences and timed calls to the owner's scene, so owner_ must be set before these are used.
 */
#include "engine/component.h"

#include "engine/game_object.h"
#include "engine/reflection.h"
#include "engine/scene.h"

namespace busline {

Scene& Component::scene() const { return owner_->scene(); }

const std::string& Component::type_name() const {
  static const std::string unknown = "?";
  return type_ ? type_->name : unknown;
}

void Component::set_enabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Before awake or after destruction only the flag changes and no call-in is sent.
  if (!awoken_ || destroyed_) return;
  bool should_live = enabled_ && owner_->active_in_hierarchy();
  if (should_live && !live_) {
    // Set before the call-in, so a nested set_enabled inside on_enable compares against the new
    // state.
    live_ = true;
    scene().track(*this);
    on_enable();
  } else if (!should_live && live_) {
    live_ = false;
    scene().track(*this);
    on_disable();
  }
}

bool Component::is_active_and_enabled() const { return enabled_ && !destroyed_ && owner_->active_in_hierarchy(); }

void Component::start_sequence(Sequence sequence) {
  if (sequence.done()) return;
  scene().add_sequence(*this, sequence.release());
}

void Component::invoke(std::string_view name, double delay) { scene().add_invoke(*this, name, delay, -1); }

void Component::invoke_repeating(std::string_view name, double delay, double period) {
  // A period of zero or less becomes a microsecond, because invoke passes -1 to mean a single
  // call.
  scene().add_invoke(*this, name, delay, period > 0 ? period : 1e-6);
}

void Component::cancel_invoke(std::string_view name) { scene().cancel_invoke(*this, name); }

bool Component::is_invoking(std::string_view name) const { return scene().is_invoking(*this, name); }

}  // namespace busline
