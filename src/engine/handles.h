#pragma once
// Handles to scene objects and components. A destroyed object reads as empty,
// and calls through an empty handle do nothing, so no reference ever dangles.
#include <memory>

namespace busline {

class GameObject;
class Component;

/// A reference to a scene object that empties itself when the object is destroyed.
class ObjRef {
 public:
  ObjRef() = default;
  ObjRef(GameObject* object);  // NOLINT: handles convert from plain pointers on purpose
  ObjRef(const std::shared_ptr<GameObject>& object) : ptr_(object), raw_(object.get()) {}

  /// The object, or nullptr once it is gone. Read often, so no lock: the pointer is valid for
  /// as long as the object's owner keeps it, which expired() tells.
  GameObject* get() const { return ptr_.expired() ? nullptr : raw_; }
  explicit operator bool() const { return get() != nullptr; }
  GameObject* operator->() const { return get(); }
  bool operator==(const ObjRef& other) const { return get() == other.get(); }

  // Safe forms of the calls the game makes most: each does nothing on an empty handle.
  void set_active(bool shown) const;
  bool active_self() const;
  bool active_in_hierarchy() const;
  void destroy() const;
  ObjRef child(int index) const;
  ObjRef parent() const;

 private:
  std::weak_ptr<GameObject> ptr_;
  GameObject* raw_ = nullptr;
};

/// A reference to a component of a given type.
template <class T>
class CompRef {
 public:
  CompRef() = default;
  CompRef(T* component)
      : ptr_(component ? std::static_pointer_cast<T>(component->shared_from_this()) : nullptr), raw_(component) {}
  T* get() const;
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const { return get(); }
  GameObject* object() const;

 private:
  std::weak_ptr<T> ptr_;
  T* raw_ = nullptr;
};

}  // namespace busline
