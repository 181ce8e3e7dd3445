#include "engine/scene.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/physics.h"
#include "engine/reflection.h"
#include "engine/render_components.h"

namespace busline {

namespace {
constexpr double kTimeEpsilon = 1e-9;  ///< game seconds; absorbs rounding of summed frame times
}

Scene::Scene(std::string name) : name_(std::move(name)) {}

Scene::~Scene() {
  for (auto& s : sequences_) s.handle.destroy();
  for (auto& s : incoming_sequences_) s.handle.destroy();
  sequences_.clear();
  incoming_sequences_.clear();
  invokes_.clear();
  // Physics goes first so that components leaving the scene find no world to update.
  physics_.reset();
  for (auto& slot : components_) {
    Component* c = slot.get();
    if (!c || c->destroyed_) continue;
    if (c->live_) {
      c->live_ = false;
      c->on_disable();
    }
  }
  for (auto& slot : components_) {
    Component* c = slot.get();
    if (!c || c->destroyed_) continue;
    c->destroyed_ = true;
    if (c->awoken_) c->on_destroy();
  }
  roots_.clear();
  objects_.clear();
}

GameObject* Scene::create_object(std::string name, GameObject* parent) {
  auto obj = std::make_shared<GameObject>(*this, std::move(name));
  GameObject* raw = obj.get();
  objects_.push_back(std::move(obj));
  raw->parent_ = parent;
  if (parent)
    parent->children_.push_back(raw);
  else
    roots_.push_back(raw);
  raw->active_in_hierarchy_ = (parent ? parent->active_in_hierarchy_ : true) && raw->active_self_;
  return raw;
}

void Scene::index_path(GameObject* object, std::string path) { by_path_[std::move(path)] = object; }

GameObject* Scene::find(std::string_view path) const {
  auto it = by_path_.find(std::string(path));
  if (it != by_path_.end()) {
    // The index can be stale after a re-parenting or a destroy; trust it only when it still matches.
    GameObject* o = it->second;
    if (!o->removed_ && o->path() == path) return o;
  }
  if (path.empty() || path[0] != '/') return nullptr;
  const std::vector<GameObject*>* level = &roots_;
  GameObject* found = nullptr;
  size_t pos = 1;
  while (pos <= path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(pos, end - pos);
    found = nullptr;
    for (GameObject* o : *level)
      if (o->name_ == part) {
        found = o;
        break;
      }
    if (!found) return nullptr;
    level = &found->children_;
    pos = end + 1;
  }
  return found;
}

namespace {
GameObject* find_tag_in(const std::vector<GameObject*>& list, std::string_view tag) {
  for (GameObject* o : list) {
    if (!o->active_in_hierarchy()) continue;
    if (o->tag() == tag) return o;
    if (GameObject* f = find_tag_in(o->children(), tag)) return f;
  }
  return nullptr;
}
}  // namespace

GameObject* Scene::find_with_tag(std::string_view tag) const { return find_tag_in(roots_, tag); }

Component* Scene::find_component(std::string_view type_name) const {
  Component* fallback = nullptr;
  for (auto& slot : components_) {
    Component* c = slot.get();
    if (!c || c->destroyed_ || c->type_name() != type_name) continue;
    if (c->game_object().active_in_hierarchy()) return c;
    if (!fallback) fallback = c;
  }
  return fallback;
}

const std::vector<Scene::ComponentSlot>& Scene::slots_of(std::type_index type, bool (*is)(const Component*)) const {
  TypedSlots& typed = typed_slots_[type];
  if (typed.registered != next_order_) {
    typed.slots.clear();
    for (const ComponentSlot& slot : components_)
      if (slot.raw && !slot.weak.expired() && is(slot.raw)) typed.slots.push_back(slot);
    typed.registered = next_order_;
  }
  return typed.slots;
}

void Scene::set_physics(std::unique_ptr<PhysicsWorld> physics) { physics_ = std::move(physics); }

SkyMaterial* Scene::skybox() const {
  auto p = skybox_.lock();
  return p ? static_cast<SkyMaterial*>(p.get()) : nullptr;
}

void Scene::set_skybox(SkyMaterial* material) {
  skybox_ = material ? material->weak_from_this() : std::weak_ptr<Component>();
  ++skybox_version_;
}

void Scene::register_component(Component* c) {
  c->order_ = next_order_++;
  components_.push_back({c->weak_from_this(), c});
  to_awake_.push_back({c->weak_from_this(), c});
}

bool Scene::qualifies(const PassList& list, const Component& c) {
  if (c.destroyed_ || !c.live_) return false;
  switch (list.bit) {
    case 1u << 0: return c.awoken_ && !c.started_;
    case 1u << 1: return c.started_ && (c.callins_ & kFixedUpdateCallIn);
    case 1u << 2: return c.started_ && (c.callins_ & kUpdateCallIn);
    default: return c.started_ && (c.callins_ & kLateUpdateCallIn);
  }
}

void Scene::insert(PassList& list, Component& c) {
  auto at = std::upper_bound(list.items.begin(), list.items.end(), c.order_,
                             [](unsigned long long order, const Component* e) { return order < e->order_; });
  const size_t index = static_cast<size_t>(at - list.items.begin());
  list.items.insert(at, &c);
  c.listed_ |= list.bit;
  // One placed before the entry being visited has missed this walk, as it would have in scene order.
  if (list.walking && index <= list.walk) ++list.walk;
}

void Scene::compact(PassList& list) {
  std::erase_if(list.items, [&list](Component* c) {
    if (qualifies(list, *c)) return false;
    c->listed_ &= ~list.bit;
    return true;
  });
  list.dirty = false;
}

void Scene::track(Component& c) {
  for (PassList* list : {&start_list_, &fixed_list_, &update_list_, &late_list_}) {
    const bool want = qualifies(*list, c);
    const bool has = (c.listed_ & list->bit) != 0;
    if (want && !has)
      insert(*list, c);
    else if (!want && has)
      list->dirty = true;
  }
}

size_t Scene::pass_size(unsigned callin) const {
  const PassList& list = callin == kFixedUpdateCallIn ? fixed_list_ : callin == kUpdateCallIn ? update_list_ : late_list_;
  return static_cast<size_t>(std::count_if(list.items.begin(), list.items.end(),
                                           [&list](const Component* c) { return qualifies(list, *c); }));
}

template <class F>
void Scene::walk(PassList& list, F&& f) {
  // Qualification is read at each visit: one hidden earlier in the pass is skipped, one shown
  // later in scene order is visited; components added during the walk are not started yet.
  list.walking = true;
  // Components lie scattered in memory: asking for one a few places ahead keeps a long walk
  // from waiting on each in turn.
  constexpr size_t kAhead = 16;
  for (list.walk = 0; list.walk < list.items.size(); ++list.walk) {
    if (list.walk + kAhead < list.items.size()) {
      // Its state and a derived type's first fields may well span two cache lines.
      const char* ahead = reinterpret_cast<const char*>(list.items[list.walk + kAhead]);
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + sizeof(Component));
    }
    Component* c = list.items[list.walk];
    if (qualifies(list, *c)) f(*c);
  }
  list.walking = false;
  if (list.dirty) compact(list);
}

void Scene::run_pending_starts() {
  // Nothing registered and nothing shown that waits for its start: no work at all.
  if (to_awake_.empty() && start_list_.items.empty()) return;
  for (int round = 0; round < 64; ++round) {
    bool any = false;
    // Components registered by an awake join this same loop, as they would in scene order.
    for (size_t i = 0; i < to_awake_.size(); ++i) {
      Component* c = to_awake_[i].get();
      if (!c || c->awoken_ || c->destroyed_) continue;
      c->awoken_ = true;
      any = true;
      track(*c);
      c->awake();
      if (!c->live_ && c->is_active_and_enabled()) {
        c->live_ = true;
        track(*c);
        c->on_enable();
      }
    }
    to_awake_.clear();
    walk(start_list_, [&any, this](Component& c) {
      c.started_ = true;
      any = true;
      track(c);
      c.start();
    });
    if (!any) return;
  }
}

void Scene::fixed_update() {
  walk(fixed_list_, [](Component& c) { c.fixed_update(); });
}

void Scene::deliver_trigger(GameObject& a, GameObject& b, TriggerPhase phase) {
  auto call = [phase](GameObject& receiver, GameObject& other) {
    if (!receiver.active_in_hierarchy()) return;
    auto comps = receiver.components();
    for (auto& c : comps) {
      if (!c->live_ || c->destroyed_) continue;
      switch (phase) {
        case TriggerPhase::enter: c->on_trigger_enter(other); break;
        case TriggerPhase::stay: c->on_trigger_stay(other); break;
        case TriggerPhase::exit: c->on_trigger_exit(other); break;
      }
    }
  };
  auto carrier = [](GameObject& o) -> GameObject* {
    Rigidbody* rb = o.get_component_in_parent<Rigidbody>();
    return rb && &rb->game_object() != &o ? &rb->game_object() : nullptr;
  };
  // Handles keep both parties safe if a call-in destroys one of them (destruction waits for the frame end).
  std::shared_ptr<GameObject> keep_a = a.shared_from_this(), keep_b = b.shared_from_this();
  call(a, b);
  if (GameObject* ca = carrier(a); ca && ca != &b) call(*ca, b);
  call(b, a);
  if (GameObject* cb = carrier(b); cb && cb != &a) call(*cb, a);
}

void Scene::update() {
  walk(update_list_, [](Component& c) { c.update(); });
}

void Scene::late_update() {
  walk(late_list_, [](Component& c) { c.late_update(); });
}

void Scene::add_sequence(Component& owner, Sequence::Handle handle) {
  incoming_sequences_.push_back({owner.weak_from_this(), &owner, handle});
}

void Scene::add_invoke(Component& owner, std::string_view name, double delay, double period) {
  invokes_.push_back({owner.weak_from_this(), &owner, std::string(name), sequence_clock().game_time + delay, period, false});
}

void Scene::cancel_invoke(const Component& owner, std::string_view name) {
  for (auto& e : invokes_)
    if (e.raw == &owner && !e.owner.expired() && (name.empty() || e.name == name)) e.cancelled = true;
}

bool Scene::is_invoking(const Component& owner, std::string_view name) const {
  for (auto& e : invokes_)
    if (!e.cancelled && e.raw == &owner && !e.owner.expired() && e.name == name) return true;
  return false;
}

void Scene::run_scheduled() {
  const SequenceClock& clock = sequence_clock();
  // Delayed calls by name.
  const size_t n_invokes = invokes_.size();
  for (size_t i = 0; i < n_invokes; ++i) {
    if (invokes_[i].cancelled) continue;
    // Most entries are not due: only the cheap checks for them, the owner is locked when it runs.
    if (invokes_[i].owner.expired() || invokes_[i].raw->destroyed_) {
      invokes_[i].cancelled = true;
      continue;
    }
    if (invokes_[i].due > clock.game_time + kTimeEpsilon) continue;
    auto owner = invokes_[i].owner.lock();
    std::string name = invokes_[i].name;
    if (invokes_[i].period > 0)
      invokes_[i].due += invokes_[i].period;
    else
      invokes_[i].cancelled = true;
    call_handler(*owner, name);
  }
  std::erase_if(invokes_, [](const InvokeEntry& e) { return e.cancelled; });

  // Sequences started before this phase join now; those started inside it wait for the next frame.
  for (auto& s : incoming_sequences_) sequences_.push_back(s);
  incoming_sequences_.clear();
  for (auto& s : sequences_) {
    if (s.owner.expired() || s.raw->destroyed_) {
      s.handle.destroy();
      s.handle = {};
      continue;
    }
    if (!s.raw->game_object().active_in_hierarchy()) continue;  // paused while hidden
    auto& p = s.handle.promise();
    bool due = false;
    switch (p.wait_kind) {
      case WaitKind::game_seconds: due = clock.game_time + kTimeEpsilon >= p.wait_until; break;
      case WaitKind::real_seconds: due = clock.real_time + kTimeEpsilon >= p.wait_until; break;
      case WaitKind::next_frame: due = clock.frame > p.wait_frame; break;
      case WaitKind::none: due = true; break;
    }
    if (!due) continue;
    auto owner = s.owner.lock();  // kept for the resumed step
    s.handle.resume();
    if (s.handle.done()) {
      s.handle.destroy();
      s.handle = {};
    }
  }
  std::erase_if(sequences_, [](const SequenceEntry& e) { return !e.handle; });
}

void Scene::mark_destroyed(GameObject* object) { pending_destroy_.push_back(object); }

void Scene::destroy_now(GameObject* object) {
  auto kids = object->children_;
  for (GameObject* ch : kids) destroy_now(ch);
  for (auto& c : object->components_) {
    if (c->destroyed_) continue;
    if (c->live_) {
      c->live_ = false;
      track(*c);
      c->on_disable();
    }
    c->destroyed_ = true;
    track(*c);
    c->on_destroy();
  }
  if (object->parent_)
    object->parent_->remove_child(object);
  else
    roots_.erase(std::remove(roots_.begin(), roots_.end(), object), roots_.end());
  object->parent_ = nullptr;
  object->destroy_pending_ = true;
  object->removed_ = true;
  compact_needed_ = true;
}

void Scene::end_of_frame() {
  if (pending_destroy_.empty()) return;
  // A destroy requested while destroying (on_destroy) is handled in the same pass.
  while (!pending_destroy_.empty()) {
    auto batch = std::move(pending_destroy_);
    pending_destroy_.clear();
    // Objects stay owned by objects_ until the compaction below, so the pointers are valid here.
    for (GameObject* o : batch)
      if (!o->removed_) destroy_now(o);
  }
  if (compact_needed_) {
    // The pass lists point at components that are about to be freed.
    for (PassList* list : {&start_list_, &fixed_list_, &update_list_, &late_list_})
      if (list->dirty) compact(*list);
    std::erase_if(by_path_, [](const auto& entry) { return entry.second->removed_; });
    std::erase_if(objects_, [](const std::shared_ptr<GameObject>& o) { return o->removed_; });
    std::erase_if(components_, [](const ComponentSlot& s) { return s.weak.expired(); });
    compact_needed_ = false;
  }
}

}  // namespace busline
