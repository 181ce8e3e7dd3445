#pragma once
// Turns an engine scene into the renderer's draw list: shown meshes with their world matrices,
// the drawing camera, lights, the scene's sky, and the 2D canvas with the ad service's items on
// top. Building the list needs no GL context, so it is tested headless.
#include "engine/settings.h"
#include "engine/ui.h"
#include "platform/gl_renderer.h"

namespace busline {

class Scene;
class RenderPoses;
class TextAtlas;
class DrawnAdService;

/// BUSLINE_QUALITY=medium|high adds a sun shadow map (1024² over 40 m, 2048² over 60 m) to `q`,
/// with edges smoothed after drawing (medium) or 4x multisampled (high, smoothed after drawing
/// where the driver has no multisampled buffer); anything else leaves it as the settings chose.
void apply_quality_override(QualityPreset& q, const char* name);

/// How `shown` in the style of `text` (its size, colour, alignment) is drawn in the window
/// rectangle `r` at canvas scale `s`: in the player's language, fitted to its box when `atlas` is
/// given.
CanvasText canvas_text(const Text& text, const std::string& shown, const Rect& r, float s, const TextAtlas* atlas);

class SceneRenderer {
 public:
  /// `renderer` may be null (build only); `text` may be null (text not fitted to its box);
  /// `ads` may be null (no advertising drawn).
  SceneRenderer(GlRenderer* renderer, TextAtlas* text, DrawnAdService* ads);

  /// The draw list of `scene` for a window of `width` × `height` pixels at real time `now` (s).
  FrameDrawList build(const Scene& scene, int width, int height, double now) const;
  /// The same into `out`, reusing its storage.
  void build_into(const Scene& scene, int width, int height, double now, FrameDrawList& out) const;
  /// Builds and draws into the current framebuffer.
  void render(const Scene& scene, int width, int height, double now);

  /// What the player's graphics quality lets it draw (shadows, lamps, distance).
  QualityPreset quality;
  /// Share of the window's width and height the 3D scene is drawn at (dynamic resolution); 1: full.
  float render_scale = 1;
  /// A smaller scene's edges are smoothed before its stretch (BUSLINE_SMOOTH_SMALL=0 turns it off).
  bool smooth_small_scene = true;
  /// Planar shadows fall on this height, metres (the ground of the game's scenes).
  float shadow_plane_y = 0;
  /// Also draws every enabled collider's shape, see-through: trigger volumes green, solid ones
  /// orange (F3 in the window, or --show-volumes), so a moved stop or wall shows where it landed.
  bool show_volumes = false;
  /// Where moving bodies are drawn between physics steps (null: at their stepped transforms).
  const RenderPoses* poses = nullptr;

 private:
  void build_canvas(const Scene& scene, int width, int height, double now, FrameDrawList& out) const;

  GlRenderer* renderer_;
  TextAtlas* text_;
  DrawnAdService* ads_;
  FrameDrawList list_;  ///< reused between frames to keep its storage
};

}  // namespace busline
