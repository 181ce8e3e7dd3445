/*
 * Maps names and C++ types to one shared record per component type, through which handlers are run
 * by name. Records enter through add and stay editable through the reference it returns. Lookups
 * give null for an unknown name or type, which call_handler turns into a logged false.
 */
#include "engine/reflection.h"

#include "engine/component.h"
#include "engine/log.h"

namespace busline {

const FieldInfo* TypeInfo::field(std::string_view n) const {
  for (auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const HandlerInfo* TypeInfo::handler(std::string_view n) const {
  for (auto& h : handlers)
    if (h.name == n) return &h;
  return nullptr;
}

TypeRegistry& TypeRegistry::instance() {
  static TypeRegistry registry;
  return registry;
}

TypeInfo& TypeRegistry::add(std::string name, std::type_index type, std::function<std::shared_ptr<Component>()> create) {
  auto info = std::make_unique<TypeInfo>();
  info->name = name;
  info->type = type;
  info->create = std::move(create);
  TypeInfo& ref = *info;
  // This map only points at the record; by_name_ takes ownership below, and moving the unique_ptr
  // leaves the record's address unchanged.
  by_type_[type] = &ref;
  by_name_[std::move(name)] = std::move(info);
  return ref;
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
  auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : it->second.get();
}

const TypeInfo* TypeRegistry::find(std::type_index type) const {
  auto it = by_type_.find(type);
  return it == by_type_.end() ? nullptr : it->second;
}

std::vector<std::string> TypeRegistry::names() const {
  std::vector<std::string> out;
  for (auto& [n, _] : by_name_) out.push_back(n);
  return out;
}

bool call_handler(Component& component, std::string_view handler, const std::string& argument) {
  const TypeInfo* type = component.type();
  // A component without a type record fails the same way as one lacking the handler.
  const HandlerInfo* h = type ? type->handler(handler) : nullptr;
  if (!h) {
    log_error("no handler \"" + std::string(handler) + "\" on " + component.type_name());
    return false;
  }
  h->call(component, argument);
  return true;
}

}  // namespace busline
