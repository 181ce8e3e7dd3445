// Frames per second of the renderer on a town-sized scene: thousands of instanced boxes, ground,
// roads, sky, fog, shadows and a canvas of buttons and text, at 1280×720 with vsync off.
// Needs a display (run under xvfb-run for software GL); prints a skip line without one.
//
//   render_fps_bench [--frames N] [--boxes N] [--width W] [--height H] [--night] [--screenshot FILE]
//                    [--no-shadows] [--no-fog] [--no-canvas] [--msaa SAMPLES] [--fxaa] [--scale SHARE]
//                    [--no-small-smoothing]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/math.h"
#include "platform/gl_renderer.h"
#include "platform/sdl_window.h"
#include "platform/text_atlas.h"

using namespace busline;

namespace {

// Filled by parse, then only read: build_scene takes the box count and the night, shadow and fog
// switches, build_canvas the size and canvas switch, and main the rest. The counts and sizes stay
// above zero because parse rejects anything lower.
struct Options {
  int frames = 300;
  int boxes = 3000;
  int width = 1280;
  int height = 720;
  bool night = false;
  bool shadows = true;
  bool fog = true;
  bool canvas = true;
  int msaa = 0;
  bool fxaa = false;
  bool small_smoothing = true;  ///< a smaller scene's edges smoothed before its stretch
  float scale = 1;
  // Empty means no screenshot, so main draws no extra frame after the measured ones.
  std::string screenshot;
};

// Turns about the vertical axis only, so the wheels below compose their own matrix. Shadow casting
// and emission keep their defaults unless the caller sets them on the returned copy.
MeshInstance make(MeshKind kind, Vec3 pos, Vec3 scale, Rgba color, float yaw_deg = 0) {
  MeshInstance m;
  m.kind = kind;
  m.color = color;
  compose_world(pos, Quat::axis_angle({0, 1, 0}, yaw_deg), scale, m.world);
  return m;
}

// Deterministic pseudo-random 0..1 so every run draws the same town.
float rnd(uint32_t& s) {
  // Unsigned overflow wraps, which gives the generator its modulus of 2^32. The top 24 bits fit a
  // float exactly, so the largest result is (2^24 - 1) / 2^24 and never rounds up to 1.
  s = s * 1664525u + 1013904223u;
  return static_cast<float>(s >> 8) / static_cast<float>(1 << 24);
}

// A straight avenue along z with blocks of buildings either side, a bus on the road, poles and trees.
void build_scene(FrameDrawList& f, const Options& o) {
  // Every random size and colour comes from this one sequence, so adding, removing or reordering a
  // rnd call changes everything drawn after it and makes results hard to compare with earlier
  // runs.
  uint32_t seed = 7;
  f.meshes.push_back(make(MeshKind::plane, {0, 0, 0}, {2000, 1, 2000}, {0.36f, 0.5f, 0.3f, 1}));
  // The road lies 0.01 above the ground and the markings 0.02, since planes at equal height would
  // fight for the same depth and flicker.
  f.meshes.push_back(make(MeshKind::plane, {0, 0.01f, 0}, {10, 1, 2000}, {0.25f, 0.25f, 0.27f, 1}));
  for (int i = 0; i < 200; ++i)
    f.meshes.push_back(make(MeshKind::plane, {0, 0.02f, -500.0f + i * 6.0f}, {0.25f, 1, 3}, {0.9f, 0.9f, 0.85f, 1}));
  int placed = 0;
  const Rgba facades[] = {{0.8f, 0.75f, 0.65f, 1}, {0.6f, 0.62f, 0.7f, 1}, {0.75f, 0.5f, 0.4f, 1}, {0.9f, 0.9f, 0.88f, 1}};
  // Each full row holds ten boxes, five on either side. All three loops test the count, so a
  // number such as 3004 stops partway through a row at exactly that many.
  for (int row = 0; placed < o.boxes; ++row) {
    for (int side = -1; side <= 1 && placed < o.boxes; side += 2) {
      for (int depth = 0; depth < 5 && placed < o.boxes; ++depth, ++placed) {
        // At depth 0 the centre lies 12 to 15 from the avenue's middle, at depth 4 it lies 68 to
        // 71; side mirrors it to the left or right.
        float x = static_cast<float>(side) * (12.0f + static_cast<float>(depth) * 14.0f + rnd(seed) * 3.0f);
        float z = -300.0f + static_cast<float>(row) * 9.0f;
        float h = 4.0f + rnd(seed) * 18.0f;
        // Heights run from 4 to 22, and the centre is raised by half the height to stand the box
        // on the ground. Braces evaluate left to right, so the two random sizes are drawn in a
        // fixed order.
        MeshInstance b = make(MeshKind::box, {x, h / 2, z}, {8 + rnd(seed) * 4, h, 6 + rnd(seed) * 2},
                              facades[static_cast<size_t>(placed) % 4]);
        // Only the boxes nearest the avenue cast shadows: 600 of the default 3000.
        b.cast_shadow = depth == 0;
        f.meshes.push_back(b);
      }
    }
  }
  for (int i = 0; i < 100; ++i) {
    float z = -300.0f + static_cast<float>(i) * 12.0f;
    f.meshes.push_back(make(MeshKind::cylinder, {6.5f, 3, z}, {0.2f, 6, 0.2f}, {0.3f, 0.3f, 0.32f, 1}));
    MeshInstance lamp = make(MeshKind::sphere, {6.5f, 6.1f, z}, {0.5f, 0.5f, 0.5f}, {1, 0.95f, 0.7f, 1});
    lamp.emissive = true;
    f.meshes.push_back(lamp);
    MeshInstance tree = make(MeshKind::sphere, {-7.5f, 3.5f, z + 6}, {3, 3.5f, 3}, {0.2f, 0.45f, 0.2f, 1});
    tree.cast_shadow = true;
    f.meshes.push_back(tree);
    f.meshes.push_back(make(MeshKind::cylinder, {-7.5f, 1, z + 6}, {0.4f, 2, 0.4f}, {0.4f, 0.3f, 0.2f, 1}));
  }
  for (int i = 0; i < 40; ++i)
    f.meshes.push_back(make(MeshKind::wedge, {3, 0.15f, -250.0f + i * 25.0f}, {2, 0.3f, 1}, {0.6f, 0.6f, 0.6f, 1}));
  for (int i = 0; i < 60; ++i) {
    MeshInstance p = make(MeshKind::capsule, {8.5f, 0.9f, -280.0f + i * 9.3f}, {0.5f, 0.9f, 0.5f},
                          {0.3f + rnd(seed) * 0.6f, 0.3f, 0.5f, 1});
    p.cast_shadow = true;
    f.meshes.push_back(p);
  }
  // The bus: body, windows, wheels.
  MeshInstance body = make(MeshKind::box, {-2, 1.8f, 0}, {2.5f, 3, 11}, {0.95f, 0.75f, 0.1f, 1});
  body.cast_shadow = true;
  f.meshes.push_back(body);
  // Slightly wider than the body, 2.55 against 2.5, so the translucent band shows 0.025 proud of
  // each side instead of sharing its surface.
  f.meshes.push_back(make(MeshKind::box, {-2, 2.4f, 0}, {2.55f, 1, 10}, {0.2f, 0.3f, 0.4f, 0.7f}));
  for (float wz : {-3.5f, 3.5f})
    for (float wx : {-3.3f, -0.7f}) {
      MeshInstance w;
      w.kind = MeshKind::cylinder;
      w.color = {0.1f, 0.1f, 0.1f, 1};
      // The quarter turn about z lays the cylinder's axis across the bus, making the 0.4 the width
      // of the wheel.
      compose_world({wx, 0.5f, wz}, Quat::axis_angle({0, 0, 1}, 90), {1, 0.4f, 1}, w.world);
      f.meshes.push_back(w);
    }

  if (o.night) {
    f.sky = {{0.02f, 0.03f, 0.08f, 1}, {0.08f, 0.1f, 0.2f, 1}, {0.05f, 0.05f, 0.05f, 1}, 1.0f};
    f.fog = {true, {0.06f, 0.07f, 0.12f, 1}, 40, 250};
    f.ambient = {0.12f, 0.12f, 0.18f, 1};
    f.sun.enabled = false;
    for (int i = 0; i < kMaxSpotLights; ++i)
      f.spots.push_back({{6.5f, 6, -30.0f + i * 12.0f}, {0, -1, 0}, {1, 0.9f, 0.6f, 1}, 1.5f, 14, 100});
  } else {
    f.sky = {{0.25f, 0.45f, 0.85f, 1}, {0.75f, 0.85f, 0.95f, 1}, {0.4f, 0.45f, 0.4f, 1}, 0};
    f.sky.clouds = 0.45f;  // as the game's day skies
    f.fog = {true, {0.75f, 0.85f, 0.95f, 1}, 80, 400};
    f.ambient = {0.4f, 0.42f, 0.48f, 1};
    f.sun = {true, {-0.4f, -1.0f, 0.35f}, {1, 0.96f, 0.88f, 1}, 0.75f};
    f.shadows = {true, 0, 0.35f};
  }
  // The switches can only turn an effect off. At night the shadow settings are whatever the draw
  // list started with, as that branch doesn't set them.
  f.shadows.enabled = f.shadows.enabled && o.shadows;
  f.fog.enabled = f.fog.enabled && o.fog;
}

// A driving HUD: pedals, a steering strip, buttons, and status text.
void build_canvas(FrameDrawList& f, const Options& o, int frame, float fps) {
  // The draw list is reused from frame to frame, so without this the previous frame's items would
  // pile up. The meshes are left alone.
  f.canvas.clear();
  if (!o.canvas) return;
  const float w = static_cast<float>(o.width), h = static_cast<float>(o.height);
  f.add_fill({{0, 0, w, 56}, {0, 0, 0, 0.45f}});
  f.add_text({"Level 12  -  Stop 3 of 7", {16, 0, 400, 56}, 26, {1, 1, 1, 1}, HAlign::left, VAlign::centre, true});
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f fps  frame %d", fps, frame);
  f.add_text({buf, {w - 316, 0, 300, 56}, 20, {0.9f, 0.95f, 1, 1}, HAlign::right, VAlign::centre});
  const char* labels[] = {"PAUSE", "DOORS", "HORN", "CAMERA"};
  for (int i = 0; i < 4; ++i) {
    // Buttons start at y 80, 150, 220 and 290; each is 56 high, leaving gaps of 14.
    CanvasRect r{w - 180, 80.0f + static_cast<float>(i) * 70, 160, 56};
    f.add_fill({r, {0.15f, 0.45f, 0.85f, 0.9f}, 14, 3, {1, 1, 1, 0.9f}});
    f.add_text({labels[i], r, 22, {1, 1, 1, 1}, HAlign::centre, VAlign::centre, true});
  }
  // A corner radius of 75 on a square of 150 makes a circle.
  f.add_fill({{40, h - 200, 150, 150}, {0.85f, 0.2f, 0.2f, 0.85f}, 75, 4, {1, 1, 1, 1}});
  f.add_text({"BRAKE", {40, h - 200, 150, 150}, 26, {1, 1, 1, 1}, HAlign::centre, VAlign::centre, true});
  f.add_fill({{w - 190, h - 200, 150, 150}, {0.2f, 0.7f, 0.3f, 0.85f}, 75, 4, {1, 1, 1, 1}});
  f.add_text({"GO", {w - 190, h - 200, 150, 150}, 30, {1, 1, 1, 1}, HAlign::centre, VAlign::centre, true});
  f.add_fill({{w / 2 - 260, h - 90, 520, 60}, {1, 1, 1, 0.85f}, 12});
  f.add_text({"Pick up the passengers waiting at the blue shelter and drive carefully.", {w / 2 - 250, h - 90, 500, 60},
              18, {0.1f, 0.1f, 0.15f, 1}, HAlign::centre, VAlign::centre, false, true});
}

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Reads the following argument and steps past it. Text that isn't a number becomes 0 and is
    // refused, and a refusal matches no later test, so it ends at the usage message.
    auto num = [&](int& out) {
      if (i + 1 >= argc) return false;
      out = std::atoi(argv[++i]);
      return out > 0;
    };
    if (a == "--frames" && num(o.frames)) continue;
    if (a == "--boxes" && num(o.boxes)) continue;
    if (a == "--msaa" && num(o.msaa)) continue;
    if (a == "--width" && num(o.width)) continue;
    if (a == "--height" && num(o.height)) continue;
    if (a == "--night") { o.night = true; continue; }
    if (a == "--no-shadows") { o.shadows = false; continue; }
    if (a == "--no-fog") { o.fog = false; continue; }
    if (a == "--no-canvas") { o.canvas = false; continue; }
    if (a == "--fxaa") { o.fxaa = true; continue; }
    if (a == "--no-small-smoothing") { o.small_smoothing = false; continue; }
    if (a == "--scale" && i + 1 < argc) {
      o.scale = static_cast<float>(std::atof(argv[++i]));
      // Accepts shares above 0 and up to 1; anything else falls through to the usage message.
      if (o.scale > 0 && o.scale <= 1) continue;
    }
    if (a == "--screenshot" && i + 1 < argc) { o.screenshot = argv[++i]; continue; }
    std::fprintf(stderr, "usage: %s [--frames N] [--boxes N] [--width W] [--height H] [--night] [--screenshot FILE] [--no-shadows] [--no-fog] [--no-canvas] [--msaa N] [--fxaa] [--scale SHARE] [--no-small-smoothing]\n", argv[0]);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) return 2;
  // Exit codes tell the outcomes apart: 0 for a finished or skipped run, 1 when the renderer fails
  // to start, 2 for bad arguments.
  if (!SdlWindow::has_display()) {
    std::printf("render_fps_bench: skipped, no display\n");
    return 0;
  }
  WindowOptions wo;
  wo.width = o.width;
  wo.height = o.height;
  wo.vsync = false;
  wo.title = "Busline render benchmark";
  std::string err;
  auto window = SdlWindow::create(wo, &err);
  if (!window) {
    std::printf("render_fps_bench: skipped, %s\n", err.c_str());
    return 0;
  }
  TextAtlas atlas;
  // Built after the window, whose GL context it needs, and after the atlas it points to.
  // Destruction runs in reverse, so both outlive it.
  GlRenderer renderer(&atlas);
  if (!renderer.ok()) {
    std::fprintf(stderr, "render_fps_bench: %s\n", renderer.error().c_str());
    return 1;
  }
  FrameDrawList f;
  build_scene(f, o);
  f.msaa_samples = o.msaa;
  f.fxaa = o.fxaa;
  f.smooth_small_scene = o.small_smoothing;
  f.render_scale = o.scale;
  WindowInput input;

  // Draws one frame but leaves the swap to the caller, which lets the screenshot be saved in
  // between. Only the camera and canvas change; the meshes were built once.
  auto frame_at = [&](int i, float fps) {
    // A chase camera sweeping slowly down the avenue behind the bus.
    float t = static_cast<float>(i) / 60.0f;
    // Position depends on the frame number, not the clock, so fast and slow machines draw the same
    // views. At frame 60, t is 1: the camera is at z -14 and looks towards z 10.
    f.camera.position = {-2.0f + 3.0f * std::sin(t * 0.7f), 6.5f, -16.0f + t * 2.0f};
    f.camera.rotation = Quat::look_rotation(Vec3{-2, 2, t * 2.0f + 8} - f.camera.position);
    f.camera.fov_y_deg = 60;
    build_canvas(f, o, i, fps);
    window->poll_events(input);
    renderer.render(f, window->width(), window->height());
  };

  // Warm-up: shader compilation, atlas upload and first-touch costs stay out of the figure.
  for (int i = 0; i < 10; ++i) {
    frame_at(i, 0);
    window->swap();
  }
  auto start = std::chrono::steady_clock::now();
  float fps = 0;
  for (int i = 0; i < o.frames; ++i) {
    frame_at(i, fps);
    window->swap();
    double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // An average over all measured frames so far, not the latest frame's speed. The canvas shows
    // the value from the frame before, and the floor on sec prevents a division by zero.
    fps = static_cast<float>((i + 1) / std::max(sec, 1e-9));
  }
  double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const RendererStats& st = renderer.stats();
  std::printf("render_fps_bench: %d frames at %dx%d, %d instances, %d draw calls, %d canvas quads: %.1f fps (%.2f ms/frame)%s\n",
              o.frames, window->width(), window->height(), st.instances, st.draw_calls, st.canvas_quads,
              o.frames / sec, 1000.0 * sec / o.frames, o.night ? " night" : "");
  std::printf("render_fps_bench: %s\n", window->gl_description().c_str());
  if (!o.screenshot.empty()) {
    // Drawn after the figures are printed, so it doesn't count towards them. Saving comes before
    // the swap because the back buffer's contents are undefined afterwards.
    frame_at(o.frames, fps);
    bool saved = window->save_png(o.screenshot);
    std::printf("render_fps_bench: screenshot %s %s\n", o.screenshot.c_str(), saved ? "written" : "FAILED");
    window->swap();
  }
  return 0;
}
