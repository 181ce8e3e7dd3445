#pragma once
// One registry per component type: its name, how to make one, its fields and
// its handlers. The scene loader, button bindings, delayed calls and the script
// runner all go through it.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace busline {

class Component;
class GameObject;
class LoadContext;

struct FieldInfo {
  std::string name;
  /// Reads the field's value from scene data; problems go to the context.
  std::function<void(Component&, const nlohmann::ordered_json&, LoadContext&)> load;
  /// The value as text (integers, floats, flags, texts; references as paths).
  std::function<std::string(const Component&)> to_text;
  /// For reference fields: the object at `index` (0 for a single reference), else nullptr.
  std::function<GameObject*(const Component&, int index)> object_at;
  /// Sets the field from script text ("true", "3", "hello"); false if the type cannot.
  std::function<bool(Component&, std::string_view)> from_text;
};

struct HandlerInfo {
  std::string name;
  bool takes_text = false;
  std::function<void(Component&, const std::string&)> call;
};

struct TypeInfo {
  std::string name;
  std::type_index type{typeid(void)};
  std::function<std::shared_ptr<Component>()> create;
  /// Per-frame call-ins the type overrides (CallIn bits); all of them unless told otherwise.
  unsigned callins = ~0u;
  std::vector<FieldInfo> fields;
  std::vector<HandlerInfo> handlers;
  /// Extra checks after every reference of the scene is resolved.
  std::function<void(Component&, LoadContext&)> validate;

  const FieldInfo* field(std::string_view n) const;
  const HandlerInfo* handler(std::string_view n) const;
};

class TypeRegistry {
 public:
  static TypeRegistry& instance();
  TypeInfo& add(std::string name, std::type_index type, std::function<std::shared_ptr<Component>()> create);
  const TypeInfo* find(std::string_view name) const;
  const TypeInfo* find(std::type_index type) const;
  std::vector<std::string> names() const;

 private:
  std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> by_name_;
  std::map<std::type_index, TypeInfo*> by_type_;
};

/// Calls a handler by name on a component; false (and a log line) if it has none.
bool call_handler(Component& component, std::string_view handler, const std::string& argument = {});

}  // namespace busline
