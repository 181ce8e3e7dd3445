#pragma once
// What the scene loader knows while it reads one file: where it is (file, object
// path, component, field) for messages, every problem found so far, and the
// references still to be resolved once every object exists.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace busline {

class GameObject;
class Scene;

class LoadContext {
 public:
  explicit LoadContext(std::string file) : file_(std::move(file)) {}

  const std::string& file() const { return file_; }
  std::string object_path;
  std::string component;
  std::string field;  ///< may carry an index suffix, e.g. "strating_point[12]"

  /// Records a problem at the current place.
  void error(std::string_view message);
  /// Records a problem at a given place (used by deferred resolution).
  void error_at(const std::string& object_path, const std::string& where, std::string_view message);
  const std::vector<std::string>& errors() const { return errors_; }
  bool ok() const { return errors_.empty(); }
  /// "component.field" at the current place.
  std::string where() const;

  /// Queues `resolve(object)` for when every object exists; a missing path is reported with the place.
  void defer_reference(std::string path, std::function<bool(GameObject*, std::string& why)> resolve);
  void run_deferred(const Scene& scene);

 private:
  struct Deferred {
    std::string object_path, where, path;
    std::function<bool(GameObject*, std::string&)> resolve;
  };
  std::string file_;
  std::vector<std::string> errors_;
  std::vector<Deferred> deferred_;
};

}  // namespace busline
