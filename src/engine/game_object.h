#pragma once
// A scene object: name, tag, shown flag, place in the tree, transform and components.
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/component.h"
#include "engine/component_pool.h"
#include "engine/handles.h"
#include "engine/math.h"

namespace busline {

class Scene;

class GameObject : public std::enable_shared_from_this<GameObject> {
 public:
  GameObject(Scene& scene, std::string name);
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  Scene& scene() const { return *scene_; }
  const std::string& name() const { return name_; }
  const std::string& tag() const { return tag_; }
  void set_tag(std::string tag) { tag_ = std::move(tag); }
  bool compare_tag(std::string_view tag) const { return tag_ == tag; }
  /// "/Parent/Child": unique within a scene.
  std::string path() const;

  // Shown state.
  bool active_self() const { return active_self_; }
  bool active_in_hierarchy() const { return active_in_hierarchy_; }
  void set_active(bool shown);

  // Tree.
  GameObject* parent() const { return parent_; }
  /// Re-parents (nullptr: to the scene root); keeps the world placement when asked.
  void set_parent(GameObject* parent, bool keep_world_position = true);
  int child_count() const { return static_cast<int>(children_.size()); }
  /// Child by index, or nullptr when there is no such child.
  GameObject* child(int index) const;
  const std::vector<GameObject*>& children() const { return children_; }
  bool is_descendant_of(const GameObject& other) const;

  // Transform: local values relative to the parent; world values derived.
  Vec3 local_position() const { return local_position_; }
  Quat local_rotation() const { return local_rotation_; }
  Vec3 local_scale() const { return local_scale_; }
  void set_local_position(Vec3 p);
  void set_local_rotation(Quat q);
  void set_local_scale(Vec3 s);
  Vec3 position() const;
  Quat rotation() const;
  Vec3 lossy_scale() const;
  void set_position(Vec3 world);
  void set_rotation(Quat world);
  Vec3 forward() const { return rotation().rotate({0, 0, 1}); }
  Vec3 right() const { return rotation().rotate({1, 0, 0}); }
  Vec3 up() const { return rotation().rotate({0, 1, 0}); }
  /// Turns about an own (local) axis by `degrees`.
  void rotate_local(Vec3 axis, float degrees);
  /// Turns so that forward points at `point`, `up` staying up.
  void look_at(Vec3 point, Vec3 up = {0, 1, 0});
  Vec3 transform_point(Vec3 local) const;
  /// Bumped on every change of this object's own transform or parent (physics uses it).
  unsigned transform_version() const { return transform_version_; }

  // Components.
  template <class T>
  T* get_component() const {
    for (auto& c : components_)
      if (!c->destroyed() && dynamic_cast<T*>(c.get())) return static_cast<T*>(c.get());
    return nullptr;
  }
  template <class T>
  T* get_component_in_parent() const {
    for (const GameObject* o = this; o; o = o->parent_)
      if (T* c = o->get_component<T>()) return c;
    return nullptr;
  }
  /// First component whose registered type name is `type_name`.
  Component* get_component(std::string_view type_name) const;
  const std::vector<std::shared_ptr<Component>>& components() const { return components_; }
  /// Attaches a new component; it is awoken and enabled as the engine's rules say.
  template <class T>
  T* add_component() {
    auto c = make_component<T>();
    T* raw = c.get();
    attach(std::move(c), std::type_index(typeid(T)), callins_of<T>());
    return raw;
  }
  /// `callins`: the CallIn bits of the component's type (unknown: those of its registered type, else all).
  void attach(std::shared_ptr<Component> component, std::type_index type, unsigned callins = ~0u);

  /// Destroys the object (and its children) at the end of the frame. Again: nothing.
  void destroy();
  bool destroy_pending() const { return destroy_pending_; }

 private:
  friend class Scene;
  void refresh_active(bool parent_active);
  void remove_child(GameObject* child);

  Scene* scene_;
  std::string name_;
  std::string tag_;
  bool active_self_ = true;
  bool active_in_hierarchy_ = false;  ///< set when the object joins the scene
  bool destroy_pending_ = false;
  bool removed_ = false;  ///< taken out of the scene; freed at the frame's compaction
  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  Vec3 local_position_{};
  Quat local_rotation_{};
  Vec3 local_scale_{1, 1, 1};
  unsigned transform_version_ = 0;
  std::vector<std::shared_ptr<Component>> components_;
};

template <class T>
T* Component::get_component() const {
  return owner_->get_component<T>();
}

template <class T>
T* CompRef<T>::get() const {
  if (ptr_.expired() || raw_->destroyed()) return nullptr;
  return raw_;
}

template <class T>
GameObject* CompRef<T>::object() const {
  T* c = get();
  return c ? &c->game_object() : nullptr;
}

}  // namespace busline
