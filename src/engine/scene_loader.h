#pragma once
// Builds a scene from its JSON file. Every problem of the file is collected in
// one pass and the scene is refused with all of them, each naming the file,
// the object path, the component and the field.
//
// { "objects": [ { "name": "Bus", "tag": "Player", "active": false,
//                  "position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//                  "components": [ { "type": "Rigidbody", "mass": 12000 } ],
//                  "children": [ ... ] } ] }
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace busline {

/// The largest scene file read; the biggest shipped scene is a small fraction of it.
constexpr std::size_t kMaxSceneFileBytes = 32u * 1024 * 1024;
/// The most non-kinematic rigid bodies a scene may hold.
constexpr std::size_t kMaxMovingBodies = 256;

class Scene;

struct SceneLoadResult {
  std::unique_ptr<Scene> scene;     ///< set when the file loaded
  std::vector<std::string> errors;  ///< every problem found, when it did not
};

class SceneLoader {
 public:
  /// `label` names the file in messages ("gameplay.json").
  static SceneLoadResult load_text(std::string_view label, std::string_view json, std::string scene_name);
  static SceneLoadResult load_file(const std::string& path, std::string scene_name);
};

}  // namespace busline
