#pragma once
// Base of every behaviour attached to a scene object.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/handles.h"
#include "engine/sequence.h"

namespace busline {

class GameObject;
class Scene;
struct TypeInfo;
class Component;

/// The per-frame call-ins a component type overrides; the frame visits a component only in the
/// passes it has one for.
enum CallIn : unsigned {
  kFixedUpdateCallIn = 1u << 0,
  kUpdateCallIn = 1u << 1,
  kLateUpdateCallIn = 1u << 2,
  kAllCallIns = kFixedUpdateCallIn | kUpdateCallIn | kLateUpdateCallIn,
};

namespace callin_detail {
// `&T::update` names Component::update (and has its type) unless T or a base between declares
// its own. An override that cannot be named from here (private) counts as present.
template <class T>
constexpr bool own_fixed_update() {
  if constexpr (requires { &T::fixed_update; })
    return !std::is_same_v<decltype(&T::fixed_update), void (Component::*)()>;
  else
    return true;
}
template <class T>
constexpr bool own_update() {
  if constexpr (requires { &T::update; })
    return !std::is_same_v<decltype(&T::update), void (Component::*)()>;
  else
    return true;
}
template <class T>
constexpr bool own_late_update() {
  if constexpr (requires { &T::late_update; })
    return !std::is_same_v<decltype(&T::late_update), void (Component::*)()>;
  else
    return true;
}
}  // namespace callin_detail

/// Which of fixed_update, update and late_update type T overrides.
template <class T>
constexpr unsigned callins_of() {
  return (callin_detail::own_fixed_update<T>() ? kFixedUpdateCallIn : 0u) |
         (callin_detail::own_update<T>() ? kUpdateCallIn : 0u) |
         (callin_detail::own_late_update<T>() ? kLateUpdateCallIn : 0u);
}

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
  /// The per-frame call-ins (CallIn bits) this component's type overrides.
  unsigned callins() const { return callins_; }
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
  unsigned callins_ = kAllCallIns;
  /// Which of the scene's pass lists hold an entry for this component (Scene::PassList bits).
  unsigned listed_ = 0;
  /// Joining order within its scene: the passes visit components in this order.
  unsigned long long order_ = 0;
};

}  // namespace busline
