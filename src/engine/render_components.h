#pragma once
// What the renderer draws: meshes, cameras, lights and the sky.
#include "engine/component.h"
#include "engine/mesh_kind.h"
#include "engine/type_builder.h"

namespace busline {


class MeshRenderer : public Component {
 public:
  std::string mesh = "box";  ///< box, cylinder, wedge, plane, capsule, sphere or a modelled one (kMeshNames)
  Color color{0.8f, 0.8f, 0.8f, 1};
  bool emissive = false;     ///< drawn unlit (lamps, signs)
  bool cast_shadow = false;
  /// A bus body drawn without its glass, so its cab and riders show through the window openings.
  bool see_through = false;
  MeshKind kind() const;
};

class Camera : public Component {
 public:
  float fov = 60;      ///< vertical, degrees
  float near_clip = 0.3f;  ///< m
  float far_clip = 600;    ///< m
  long long shown_stamp = 0;  ///< the most recently shown camera draws
  void on_enable() override;
};

/// A mirror's glass (a plane mesh on the same object): when the drawing camera is near and faces
/// it, the renderer shows in its place what lies behind it, drawn small (a cheap view).
class Mirror : public Component {
 public:
  float fov = 32;     ///< vertical, degrees, of the view it shows
  float reach = 5;    ///< m from the drawing camera within which it shows anything
};

class Light : public Component {
 public:
  std::string kind = "directional";  ///< directional, spot or point
  Color color{1, 1, 1, 1};
  float intensity = 1;
  float range = 30;   ///< m (spot and point)
  float angle = 50;   ///< degrees (spot)
};

/// A sky: made the scene's skybox by the game (day and night).
class SkyMaterial : public Component {
 public:
  Color top{0.35f, 0.55f, 0.9f, 1};
  Color horizon{0.75f, 0.85f, 0.95f, 1};
  Color ambient{0.45f, 0.45f, 0.5f, 1};
  Color fog{0.75f, 0.82f, 0.9f, 1};
  float fog_start = 80;  ///< m
  float fog_end = 400;   ///< m
  bool stars = false;
  /// Street lamps, lit windows and headlamps on though the sky has no stars (dusk).
  bool lamps = false;
  /// Lamps and windows are lit under this sky: a night or a dusk sky.
  bool lamps_lit() const { return stars || lamps; }
  /// Made the skybox when the scene starts (the game may switch it later).
  bool initial = false;
  void awake() override;
};

/// Objects the scene file gives by reference to another object's material.
using SkyRef = CompRef<SkyMaterial>;

}  // namespace busline
