/*
 * Keeps the object tree, the shown state and the transforms consistent with each other. Only local
 * transform values are stored; world values are worked out by walking up the parents, and the
 * world setters convert back to local ones. A change of shown flag or parent ends in
 * refresh_active(), which works down the subtree, switches components on or off and tells the
 * scene through track().
 */
#include "engine/game_object.h"

#include <algorithm>

#include "engine/reflection.h"
#include "engine/scene.h"

namespace busline {

GameObject::GameObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {}

std::string GameObject::path() const {
  std::string p = parent_ ? parent_->path() : std::string();
  return p + "/" + name_;
}

void GameObject::set_active(bool shown) {
  if (active_self_ == shown) return;
  active_self_ = shown;
  refresh_active(parent_ ? parent_->active_in_hierarchy_ : true);
}

void GameObject::refresh_active(bool parent_active) {
  bool now = parent_active && active_self_;
  // No change here means none below, since descendants depend on their ancestors only through this
  // flag.
  if (now == active_in_hierarchy_) return;
  active_in_hierarchy_ = now;
  // Copies: a call-in may change the components or the tree.
  auto comps = components_;
  for (auto& c : comps) {
    if (!c->awoken_ || c->destroyed_) continue;
    bool should_live = c->enabled_ && active_in_hierarchy_;
    if (should_live && !c->live_) {
      // State and tracking are updated before the call-in, so if on_enable() triggers another
      // refresh, live_ is already set and the component is not enabled twice.
      c->live_ = true;
      scene_->track(*c);
      c->on_enable();
    } else if (!should_live && c->live_) {
      c->live_ = false;
      scene_->track(*c);
      c->on_disable();
    }
  }
  auto kids = children_;
  // Passes the member, not `now`, since a call-in may have changed it. A child that was moved
  // elsewhere meanwhile is skipped, as its own set_parent() has refreshed it.
  for (GameObject* ch : kids)
    if (ch->parent_ == this) ch->refresh_active(active_in_hierarchy_);
}

void GameObject::remove_child(GameObject* child) {
  children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
}

void GameObject::set_parent(GameObject* parent, bool keep_world_position) {
  // Descendants are refused as well as the object itself, since a cycle would make the walks up
  // the parents endless.
  if (parent == parent_ || parent == this || (parent && parent->is_descendant_of(*this))) return;
  // Read before the links change, because world values depend on the old parent.
  Vec3 world_pos = position();
  Quat world_rot = rotation();
  Vec3 world_scale = lossy_scale();
  if (parent_)
    parent_->remove_child(this);
  else
    scene_->roots_.erase(std::remove(scene_->roots_.begin(), scene_->roots_.end(), this), scene_->roots_.end());
  parent_ = parent;
  if (parent_)
    parent_->children_.push_back(this);
  else
    scene_->roots_.push_back(this);
  if (keep_world_position) {
    set_position(world_pos);
    set_rotation(world_rot);
    Vec3 ps = parent_ ? parent_->lossy_scale() : Vec3{1, 1, 1};
    auto div = [](float a, float b) { return std::abs(b) > 1e-9f ? a / b : a; };
    // World scale 2 under a parent of scale 4 becomes local 0.5. Where the parent's scale is about
    // zero, the world value is kept instead of dividing.
    local_scale_ = {div(world_scale.x, ps.x), div(world_scale.y, ps.y), div(world_scale.z, ps.z)};
  }
  // Needed when the placement is not kept: the local values stay the same, yet the world ones
  // follow the new parent.
  ++transform_version_;
  refresh_active(parent_ ? parent_->active_in_hierarchy_ : true);
}

GameObject* GameObject::child(int index) const {
  if (index < 0 || index >= static_cast<int>(children_.size())) return nullptr;
  return children_[static_cast<size_t>(index)];
}

bool GameObject::is_descendant_of(const GameObject& other) const {
  for (const GameObject* p = parent_; p; p = p->parent_)
    if (p == &other) return true;
  return false;
}

void GameObject::set_local_position(Vec3 p) {
  local_position_ = p;
  ++transform_version_;
}
void GameObject::set_local_rotation(Quat q) {
  local_rotation_ = normalize(q);
  ++transform_version_;
}
void GameObject::set_local_scale(Vec3 s) {
  local_scale_ = s;
  ++transform_version_;
}

Vec3 GameObject::position() const { return parent_ ? parent_->transform_point(local_position_) : local_position_; }

Quat GameObject::rotation() const { return parent_ ? parent_->rotation() * local_rotation_ : local_rotation_; }

Vec3 GameObject::lossy_scale() const {
  return parent_ ? busline::scale(parent_->lossy_scale(), local_scale_) : local_scale_;
}

Vec3 GameObject::transform_point(Vec3 local) const {
  return position() + rotation().rotate(busline::scale(lossy_scale(), local));
}

void GameObject::set_position(Vec3 world) {
  if (!parent_) {
    set_local_position(world);
    return;
  }
  // Undoes transform_point() in reverse order. Under an unrotated parent at x 10 with scale 2,
  // world x 14 gives rel 4 and local 2.
  Vec3 rel = parent_->rotation().inverse().rotate(world - parent_->position());
  Vec3 ps = parent_->lossy_scale();
  auto div = [](float a, float b) { return std::abs(b) > 1e-9f ? a / b : a; };
  set_local_position({div(rel.x, ps.x), div(rel.y, ps.y), div(rel.z, ps.z)});
}

void GameObject::set_rotation(Quat world) {
  set_local_rotation(parent_ ? parent_->rotation().inverse() * world : world);
}

void GameObject::rotate_local(Vec3 axis, float degrees) {
  set_local_rotation(local_rotation_ * Quat::axis_angle(axis, degrees));
}

void GameObject::look_at(Vec3 point, Vec3 up) {
  Vec3 dir = point - position();
  if (length(dir) < 1e-6f) return;
  set_rotation(Quat::look_rotation(dir, up));
}

Component* GameObject::get_component(std::string_view type_name) const {
  for (auto& c : components_)
    if (!c->destroyed() && c->type_name() == type_name) return c.get();
  return nullptr;
}

void GameObject::attach(std::shared_ptr<Component> component, std::type_index type, unsigned callins) {
  component->owner_ = this;
  component->type_ = TypeRegistry::instance().find(type);
  // ~0u means the caller named no call-ins: the registered type's bits are used, or all of them if
  // the type is unknown.
  if (callins == ~0u && component->type_) callins = component->type_->callins;
  component->callins_ = callins & kAllCallIns;
  Component* raw = component.get();
  components_.push_back(std::move(component));
  scene_->register_component(raw);
}

void GameObject::destroy() {
  if (destroy_pending_) return;
  destroy_pending_ = true;
  scene_->mark_destroyed(this);
}

}  // namespace busline
