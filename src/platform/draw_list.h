#pragma once
// The renderer's input: one frame as a plain draw list (camera, sky, fog, lights, mesh instances
// and canvas items). Built by the scene renderer from the scene, drawn by GlRenderer; no GL here.
//
// Coordinate convention (the engine's): y is up, an object's and the camera's forward is +z and
// their right is +x. Seen from behind the camera, +x is on the right of the screen and +y at the
// top. World matrices are column-major 4×4 with the translation in elements 12..14.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math.h"
#include "platform/meshes.h"

namespace busline {

/// Display colour, 0..1 per channel, written out as given (no gamma conversion).
struct Rgba {
  float r = 1, g = 1, b = 1, a = 1;
};

struct DrawCamera {
  Vec3 position{0, 0, 0};  ///< World position, metres.
  Quat rotation{};         ///< Camera to world; forward is local +z, up local +y.
  float fov_y_deg = 60;    ///< Vertical field of view, degrees.
  float near_clip = 0.1f;  ///< Metres.
  float far_clip = 1000;   ///< Metres.
};

/// What a mirror shows: the scene from `camera`, mirrored left to right, drawn into `rect` (shares
/// 0..1 of the target's width and height, from its top left) over the finished scene.
struct MirrorView {
  DrawCamera camera;
  float x = 0, y = 0, w = 0, h = 0;
};

struct MeshInstance {
  MeshKind kind = MeshKind::box;
  /// Object to world, column-major (translation in [12], [13], [14]).
  float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  Rgba color{};               ///< Alpha below 1 draws it blended after the opaque ones.
  bool emissive = false;      ///< Drawn at full colour, unlit (lamps, signs, indicators).
  bool see_through = false;   ///< Its glass left out (a bus body with its cab and riders inside).
  bool cast_shadow = false;   ///< Casts a planar shadow onto the shadow plane.
};

struct DirectionalLight {
  bool enabled = true;
  Vec3 direction{-0.4f, -1.0f, 0.3f};  ///< The way the light travels (towards the ground).
  Rgba color{1, 1, 1, 1};
  float intensity = 1;  ///< Multiplier on colour.
};

/// A spot light; an angle of 180 or more makes it a point light.
struct SpotLight {
  Vec3 position{};            ///< World, metres.
  Vec3 direction{0, -1, 0};   ///< The way the cone points.
  Rgba color{1, 1, 1, 1};
  float intensity = 1;        ///< Multiplier on colour.
  float range = 10;           ///< Metres; no light beyond it.
  float angle_deg = 60;       ///< Full cone angle, degrees.
};
inline constexpr int kMaxSpotLights = 8;

/// Linear fog by distance along the view direction. Objects wholly beyond `end` are not drawn:
/// they would be pure fog colour, which the sky also fades to at the horizon.
struct Fog {
  bool enabled = false;
  Rgba color{0.7f, 0.8f, 0.9f, 1};
  float start = 50;  ///< Metres from the camera where fog begins.
  float end = 300;   ///< Metres where it is opaque.
};

struct Sky {
  Rgba top{0.25f, 0.45f, 0.85f, 1};      ///< Straight up.
  Rgba horizon{0.75f, 0.85f, 0.95f, 1};  ///< At eye level.
  Rgba ground{0.35f, 0.35f, 0.35f, 1};   ///< Below the horizon.
  float stars = 0;  ///< 0 none .. 1 dense; for night skies.
  /// Share of the day sky under cloud, 0 clear .. 1 overcast; shown while the sun is on and the
  /// sky has no stars.
  float clouds = 0;
  Vec3 cloud_drift{0, 0, 0};  ///< Offset of the cloud layer, in tiles of its pattern (x and z).
  Rgba cloud_color{1, 1, 1, 1};
  /// Towards the moon, shown on a starry sky.
  Vec3 moon_direction{-0.45f, 0.5f, 0.74f};
  Rgba moon_color{0.92f, 0.94f, 1.0f, 1};
};

/// Sun shadows: a shadow map (map_size > 0) that any surface receives, or else casters flattened
/// onto a ground plane.
struct Shadows {
  bool enabled = false;
  float plane_y = 0;         ///< Height of the ground the shadows fall on, metres (planar).
  float opacity = 0.35f;     ///< 0..1 (planar).
  float max_distance = 80;   ///< Metres from the camera; shadows fade out towards it (planar).
  int map_size = 0;          ///< Texels a side of the sun's shadow map; 0 draws planar shadows.
  float map_extent = 40;     ///< Half the side of the square the map covers, metres, centred ahead of the camera.
  float strength = 0.85f;    ///< Share of the sunlight a mapped shadow takes away.
};

enum class HAlign : uint8_t { left, centre, right };
enum class VAlign : uint8_t { top, centre, bottom };

/// A canvas rectangle in window pixels, origin at the top left, y down.
struct CanvasRect {
  float x = 0, y = 0, w = 0, h = 0;  ///< Pixels.
};

struct CanvasFill {
  CanvasRect rect;
  Rgba color{};
  float corner_radius = 0;  ///< Pixels.
  float border_width = 0;   ///< Pixels, drawn inside the rectangle.
  Rgba border_color{0, 0, 0, 1};
};

struct CanvasText {
  std::string text;  ///< UTF-8; '\n' starts a new line.
  CanvasRect rect;   ///< Box the text is aligned in.
  float px = 24;     ///< Pixel size (ascender top to descender bottom).
  Rgba color{};
  HAlign h_align = HAlign::centre;
  VAlign v_align = VAlign::centre;
  bool bold = false;
  bool wrap = false;  ///< Break lines at spaces to fit rect.w.
};

/// One canvas item; drawn in list order (later on top). A clip with w > 0 limits it to that rect.
struct CanvasItem {
  enum class Kind : uint8_t { fill, text } kind = Kind::fill;
  CanvasFill fill;
  CanvasText text;
  CanvasRect clip;
};

struct FrameDrawList {
  DrawCamera camera;
  Sky sky;
  Fog fog;
  Rgba ambient{0.35f, 0.35f, 0.4f, 1};
  DirectionalLight sun;
  /// Of those reaching into view, the kMaxSpotLights nearest are used: the four nearest lit per
  /// pixel (on instances within their range), the others per vertex.
  std::vector<SpotLight> spots;
  Shadows shadows;
  /// 0 by day .. 1 at night: the lit windows of building meshes shine.
  float window_glow = 0;
  /// Anti-aliasing samples a pixel for the 3D scene, where the driver offers them; 0 or 1: none.
  int msaa_samples = 0;
  /// Smooths the 3D scene's edges after drawing it (a pass over the finished picture), where no
  /// multisampled buffer is used; also the fallback where multisampling is asked but refused.
  bool fxaa = false;
  /// Share of the target's width and height the 3D scene is drawn at, then stretched to it (the
  /// canvas is always drawn at full size); 1: full size.
  float render_scale = 1;
  /// A scene drawn smaller than the target has its edges smoothed at its own size before it is
  /// stretched, so stretching does not double its stair-steps (cheap: a quarter of the pixels).
  bool smooth_small_scene = true;
  std::vector<MeshInstance> meshes;
  /// Mirrors near the camera (the driver's seat), drawn after the scene.
  std::vector<MirrorView> mirrors;
  std::vector<CanvasItem> canvas;

  void add_fill(const CanvasFill& f, CanvasRect clip = {});
  void add_text(CanvasText t, CanvasRect clip = {});
};

/// The two lists draw the same picture. `ignore_cloud_drift`: the clouds' slow drift alone does
/// not count (a still menu need not be redrawn for it every frame).
bool same_picture(const FrameDrawList& a, const FrameDrawList& b, bool ignore_cloud_drift);

/// Column-major world matrix from position, rotation and scale.
void compose_world(Vec3 position, Quat rotation, Vec3 scale, float out[16]);

}  // namespace busline
