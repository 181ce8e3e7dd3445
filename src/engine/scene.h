#pragma once
// One loaded scene: its object tree, the components in scene-file order,
// the sequences and delayed calls of those components, and its physics world.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/game_object.h"
#include "engine/sequence.h"

namespace busline {

class PhysicsWorld;
class SkyMaterial;

enum class TriggerPhase { enter, stay, exit };

class Scene {
 public:
  explicit Scene(std::string name = "");
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }

  /// Creates an object under `parent` (nullptr: a root). It joins shown unless hidden later.
  GameObject* create_object(std::string name, GameObject* parent = nullptr);
  const std::vector<GameObject*>& roots() const { return roots_; }
  /// Every live object, in creation order.
  const std::vector<std::shared_ptr<GameObject>>& objects() const { return objects_; }
  /// Object by path "/A/B/C", or nullptr.
  GameObject* find(std::string_view path) const;
  /// First shown object with this tag, depth first in scene order, or nullptr.
  GameObject* find_with_tag(std::string_view tag) const;
  /// First component of type T: on a shown object if any, else the first in the scene.
  template <class T>
  T* find_component() const {
    T* fallback = nullptr;
    for (const ComponentSlot& slot : slots_of(typeid(T), &is_a<T>)) {
      Component* c = slot.get();
      if (!c || c->destroyed()) continue;
      T* t = static_cast<T*>(c);  // the list holds only T's (is_a)
      if (t->game_object().active_in_hierarchy()) return t;
      if (!fallback) fallback = t;
    }
    return fallback;
  }
  /// Calls `f(T*)` for every live component of type T, in scene order. Cheap to call every frame:
  /// the scene keeps each type's list until a component is added.
  template <class T, class F>
  void for_each_component(F&& f) const {
    for (const ComponentSlot& slot : slots_of(typeid(T), &is_a<T>))
      if (Component* c = slot.get(); c && !c->destroyed()) f(static_cast<T*>(c));
  }
  Component* find_component(std::string_view type_name) const;

  // Physics and rendering state of the scene.
  void set_physics(std::unique_ptr<PhysicsWorld> physics);
  PhysicsWorld* physics() const { return physics_.get(); }
  SkyMaterial* skybox() const;
  void set_skybox(SkyMaterial* material);
  /// Increases each time the skybox is set, so a component can tell a change without asking.
  unsigned skybox_version() const { return skybox_version_; }
  /// Increases each time a camera is shown; the most recent shown camera draws.
  long long next_camera_stamp() { return ++camera_stamp_; }

  // Frame phases, called by the engine in this order.
  /// Runs awake for components not yet awoken, then start for shown ones not yet started.
  void run_pending_starts();
  void fixed_update();
  /// Delivers a trigger contact to both parties and to the objects carrying their rigid bodies.
  void deliver_trigger(GameObject& a, GameObject& b, TriggerPhase phase);
  void update();
  void run_scheduled();
  void late_update();
  /// Removes objects destroyed during the frame.
  void end_of_frame();

  // Used by components.
  void register_component(Component* c);
  /// Brings the pass lists up to date after `c` was awoken, started, shown, hidden or destroyed.
  void track(Component& c);
  /// How many components each per-frame pass visits now (tests and benchmarks).
  size_t pass_size(unsigned callin) const;
  void add_sequence(Component& owner, Sequence::Handle handle);
  void add_invoke(Component& owner, std::string_view name, double delay, double period);
  void cancel_invoke(const Component& owner, std::string_view name);
  bool is_invoking(const Component& owner, std::string_view name) const;
  void mark_destroyed(GameObject* object);
  /// Number of sequences that are still waiting.
  size_t live_sequences() const { return sequences_.size(); }

  /// Path index, kept by the loader (which knows each object's path already).
  void index_path(GameObject* object, std::string path);
  /// The object the index holds for `path`, trusting it (right after a load nothing has moved).
  GameObject* find_indexed(const std::string& path) const {
    auto it = by_path_.find(path);
    return it == by_path_.end() ? nullptr : it->second;
  }
  /// Whether the index already holds this path (the loader's duplicate check; no tree walk).
  bool path_indexed(const std::string& path) const { return by_path_.count(path) != 0; }

 private:
  friend class GameObject;
  // `raw` is read only while `owner` has not expired.
  struct SequenceEntry {
    std::weak_ptr<Component> owner;
    Component* raw = nullptr;
    Sequence::Handle handle;
  };
  struct InvokeEntry {
    std::weak_ptr<Component> owner;
    Component* raw = nullptr;
    std::string name;
    double due = 0;      ///< game seconds
    double period = -1;  ///< < 0: once
    bool cancelled = false;
  };
  struct ComponentSlot {
    std::weak_ptr<Component> weak;
    Component* raw = nullptr;
    Component* get() const { return weak.expired() ? nullptr : raw; }
  };
  template <class T>
  static bool is_a(const Component* c) { return dynamic_cast<const T*>(c) != nullptr; }
  /// The components (live or not) that `is` accepts, in scene order; rebuilt from `components_`
  /// when components were added since.
  const std::vector<ComponentSlot>& slots_of(std::type_index type, bool (*is)(const Component*)) const;
  struct TypedSlots {
    unsigned long long registered = 0;  ///< next_order_ when built
    std::vector<ComponentSlot> slots;
  };
  mutable std::unordered_map<std::type_index, TypedSlots> typed_slots_;
  /// Components, in scene order, that one frame pass visits: those started and live that have
  /// the call-in (or, for starts, awoken and live but not started). Entries of components that
  /// stopped qualifying stay (skipped) until the list is compacted after its walk.
  struct PassList {
    unsigned bit = 0;  ///< this list's bit in Component::listed_
    std::vector<Component*> items;
    size_t walk = 0;  ///< index being visited while `walking`
    bool walking = false;
    bool dirty = false;  ///< holds entries that no longer qualify
  };
  static bool qualifies(const PassList& list, const Component& c);
  void insert(PassList& list, Component& c);
  void compact(PassList& list);
  template <class F>
  void walk(PassList& list, F&& f);
  void destroy_now(GameObject* object);

  std::string name_;
  std::vector<std::shared_ptr<GameObject>> objects_;
  std::vector<GameObject*> roots_;
  std::unordered_map<std::string, GameObject*> by_path_;
  std::vector<ComponentSlot> components_;
  unsigned long long next_order_ = 0;
  /// Registered and not yet awoken, in registration order.
  std::vector<ComponentSlot> to_awake_;
  PassList start_list_{1u << 0};
  PassList fixed_list_{1u << 1};
  PassList update_list_{1u << 2};
  PassList late_list_{1u << 3};
  std::vector<SequenceEntry> sequences_;
  std::vector<SequenceEntry> incoming_sequences_;
  std::vector<InvokeEntry> invokes_;
  std::vector<GameObject*> pending_destroy_;
  std::unique_ptr<PhysicsWorld> physics_;
  std::weak_ptr<Component> skybox_;
  unsigned skybox_version_ = 0;
  long long camera_stamp_ = 0;
  bool compact_needed_ = false;
};

}  // namespace busline
