#pragma once
// Draws one frame from a plain draw list (draw_list.h): sky, lit instanced meshes with fog and
// shadows, then a 2D canvas. Needs a current OpenGL 3.3 core (or OpenGL ES 3.0) context; uses
// nothing outside the ES 3.0 feature set, and the shaders differ only in their #version line.
// What to draw and in which order is decided by GL-free code (render_plan.h, canvas_plan.h);
// this class owns the GL resources and runs the passes.
#include <memory>
#include <string>

#include "platform/draw_list.h"

namespace busline {

class TextAtlas;

struct RendererStats {
  int draw_calls = 0;    ///< Last frame.
  int instances = 0;     ///< Mesh instances drawn last frame.
  int canvas_quads = 0;  ///< Canvas rectangles and glyphs last frame.
};

class GlRenderer {
 public:
  /// Compiles shaders and uploads meshes into the current context. `text` may be null (no text).
  explicit GlRenderer(TextAtlas* text);
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  /// False when a shader failed to build; error() says why. render() then only clears.
  bool ok() const;
  const std::string& error() const;

  /// Waits until the frame drawn so far is finished, so its cost can be timed apart from the
  /// swap's wait for the display.
  void finish();
  /// Draws the frame into the current framebuffer of `width` × `height` pixels.
  void render(const FrameDrawList& frame, int width, int height);
  /// Has the next frame with a 3D scene also drawn, once and unseen, into the smaller buffer of
  /// dynamic resolution: a scene's first frame (slow anyway) then carries what the driver builds
  /// for it, instead of the frame where the scene first shrinks.
  void warm_smaller_target();
  /// Builds now the shader programs that the rest of a scene drawn like `frame` can come to use:
  /// its sky and the sun's or the moon's disc, the sunlit and shadow passes (with their shadow-
  /// mapped twins when the sun's shadow map is drawn), and by night the spot-lit passes and the
  /// stars. The renderer otherwise builds each at its first use, and a build mid-level is a slow
  /// frame (tens of milliseconds on software GL). Later calls find them built.
  void warm_programs(const FrameDrawList& frame);
  /// Programs built so far by every renderer of the process, all told.
  static long long programs_built();
  const RendererStats& stats() const;
  /// True on a software rasteriser (llvmpipe, softpipe). Its smaller scene is then doubled on the
  /// CPU (picture_stretch.h), so exactly half size is cheap to stretch and any other smaller size
  /// costs about as much as full size.
  bool software_raster() const;

  /// GLSL version line for the current context ("#version 330 core" or "#version 300 es").
  static std::string shader_version_line();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace busline
