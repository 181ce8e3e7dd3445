/*
 * Collects load problems as lines of text and holds references back until their objects exist.
 * run_deferred() looks each queued path up in the scene, reports failures without stopping, and
 * empties the queue, so it must run once the objects can be found by path.
 */
#include "engine/load_context.h"

#include "engine/scene.h"

namespace busline {

std::string LoadContext::where() const {
  if (component.empty()) return field;
  if (field.empty()) return component;
  return component + "." + field;
}

void LoadContext::error(std::string_view message) { error_at(object_path, where(), message); }

void LoadContext::error_at(const std::string& path, const std::string& at, std::string_view message) {
  std::string line = file_ + ": ";
  if (!path.empty()) line += path + ": ";
  if (!at.empty()) line += at + ": ";
  line += message;
  errors_.push_back(std::move(line));
}

void LoadContext::defer_reference(std::string path, std::function<bool(GameObject*, std::string&)> resolve) {
  // The place is copied now, as the loader will have moved on by the time the reference is
  // resolved.
  deferred_.push_back({object_path, where(), std::move(path), std::move(resolve)});
}

void LoadContext::run_deferred(const Scene& scene) {
  for (auto& d : deferred_) {
    GameObject* o = scene.find_indexed(d.path);
    if (!o) {
      error_at(d.object_path, d.where, "no object \"" + d.path + "\"");
      continue;
    }
    std::string why;
    if (!d.resolve(o, why)) error_at(d.object_path, d.where, why);
  }
  deferred_.clear();
}

}  // namespace busline
