#pragma once
// Base of every behaviour attached to a scene object.
#include <memory>
#include <string>
#include <string_view>

#include "engine/handles.h"
#include "engine/sequence.h"

namespace busline {

class GameObject;
class Scene;
struct TypeInfo;

class Component : public std::enable_shared_from_this<Component> {
 public:
  virtual ~Component() = default;
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject& game_object() const { return *owner_; }
  Scene& scene() const;
  const TypeInfo* type() const { return type_; }
  const std::string& type_name() const;

  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled);
  /// Enabled and on an object that is shown with all its parents.
  bool is_active_and_enabled() const;
  bool started() const { return started_; }
  bool destroyed() const { return destroyed_; }

  // Call-ins. Each runs only while the component is enabled on a shown object,
  // except awake (at creation) and on_destroy.
  virtual void awake() {}
  virtual void on_enable() {}
  virtual void on_disable() {}
  virtual void start() {}
  virtual void fixed_update() {}
  virtual void update() {}
  virtual void late_update() {}
  virtual void on_trigger_enter(GameObject& /*other*/) {}
  virtual void on_trigger_stay(GameObject& /*other*/) {}
  virtual void on_trigger_exit(GameObject& /*other*/) {}
  virtual void on_destroy() {}

  /// Adopts a started sequence; it has already run up to its first wait.
  void start_sequence(Sequence sequence);
  /// Calls the registered handler `name` of this component after `delay` game seconds.
  void invoke(std::string_view name, double delay);
  /// Calls it after `delay`, then every `period` game seconds until cancelled.
  void invoke_repeating(std::string_view name, double delay, double period);
  void cancel_invoke(std::string_view name);
  bool is_invoking(std::string_view name) const;

  template <class T>
  T* get_component() const;

 private:
  friend class GameObject;
  friend class Scene;
  friend class SceneLoader;
  GameObject* owner_ = nullptr;
  const TypeInfo* type_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool destroyed_ = false;
  /// Whether on_enable has been delivered without a matching on_disable.
  bool live_ = false;
};

}  // namespace busline
