#include "platform/desktop_app.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/prefs_store.h"
#include "platform/frame_pacer.h"
#include "platform/audio_mixer.h"
#include "platform/bullet_physics.h"
#include "platform/drawn_ad_service.h"
#include "platform/gl_renderer.h"
#include "platform/mixer_audio_backend.h"
#include "platform/platform_components.h"
#include "platform/scene_renderer.h"
#include "platform/sdl_window.h"
#include "platform/text_atlas.h"
#include "platform/xdg_url_opener.h"

namespace busline {

namespace {

constexpr float kStickDeadZone = 0.15f;   ///< stick travel ignored around the centre, 0..1
constexpr double kMaxFrameSeconds = 0.1;  ///< a longer stall (window drag, debugger) counts as this

float dead_zone(float v) {
  float a = std::fabs(v);
  if (a < kStickDeadZone) return 0;
  return std::copysign((a - kStickDeadZone) / (1 - kStickDeadZone), v);
}

TouchPoint::Phase phase_of(TouchPhase p) {
  switch (p) {
    case TouchPhase::began: return TouchPoint::began;
    case TouchPhase::moved: return TouchPoint::moved;
    case TouchPhase::stationary: return TouchPoint::stationary;
    case TouchPhase::ended: return TouchPoint::ended;
  }
  return TouchPoint::stationary;
}

/// The bus the player drives now: its control canvas is shown.
}  // namespace

const Vehicle* driven_vehicle(const Scene& scene) {
  // Of the shown buses, the one with the controls; else a shown one held at a stop, which idles.
  const Vehicle* held = nullptr;
  for (const auto& o : scene.objects()) {
    const Vehicle* v = o->get_component<Vehicle>();
    if (!v || !v->is_active_and_enabled()) continue;
    if (v->controls.active_in_hierarchy() || v->autopilot) return v;
    if (!held) held = v;
  }
  return held;
}

void fill_input(const WindowInput& w, InputState& out) {
  out.keys_held.clear();
  for (int k = 0; k < kKeyCount; ++k)
    if (w.keys_held[static_cast<size_t>(k)]) out.keys_held.insert(key_name(static_cast<Key>(k)));
  out.pointer_x = w.pointer_x;
  out.pointer_y = w.pointer_y;
  out.pointer_down = w.pointer_down;
  out.pointer_pressed = w.pointer_pressed;
  out.pointer_released = w.pointer_released;
  out.touches.clear();
  for (const WindowTouch& t : w.touches)
    out.touches.push_back({static_cast<int>(t.id), t.x, t.y, phase_of(t.phase)});
  if (w.gamepad.connected) {
    out.gamepad_steer = dead_zone(w.gamepad.left_x);
    out.gamepad_throttle = std::max(w.gamepad.right_trigger, w.gamepad.a ? 1.0f : 0.0f);
    out.gamepad_brake = std::max(w.gamepad.left_trigger, w.gamepad.b ? 1.0f : 0.0f);
  } else {
    out.gamepad_steer = out.gamepad_throttle = out.gamepad_brake = 0;
  }
  out.focus_lost = w.focus_lost;
  if (w.width > 0 && w.height > 0) {
    out.screen_width = w.width;
    out.screen_height = w.height;
  }
}

DesktopApp::DesktopApp(PrefsStore& prefs, DesktopOptions options) : prefs_(prefs), options_(std::move(options)) {}

int DesktopApp::run() {
  link_platform_components();
  WindowOptions wo;
  wo.width = options_.width;
  wo.height = options_.height;
  wo.vsync = options_.vsync;
  wo.hidden = options_.hidden;
  std::string error;
  std::unique_ptr<SdlWindow> window = SdlWindow::create(wo, &error);
  if (!window) {
    log_error("cannot open the window: " + error);
    return 3;
  }
  log_info("graphics: " + window->gl_description());
  TextAtlas atlas;
  GlRenderer gl(&atlas);
  if (!gl.ok()) {
    log_error("cannot draw: " + gl.error());
    return 3;
  }
  AudioMixer mixer(options_.mute);
  MixerAudioBackend sound(mixer);
  DrawnAdService ad_service;
  XdgUrlOpener opener;
  SceneRenderer scene_renderer(&gl, &atlas, &ad_service);

  EngineServices services;
  services.prefs = &prefs_;
  services.ads = &ad_service;
  services.urls = &opener;
  services.audio = &sound;
  services.make_physics = [](Scene&) { return std::make_unique<BulletPhysics>(); };
  SdlWindow* win = window.get();
  services.render = [&scene_renderer, win](Scene& scene) {
    scene_renderer.render(scene, win->width(), win->height(), real_time());
  };
  Engine engine(std::move(services), options_.scene_dir, options_.catalogue);
  if (!engine.load_now(options_.scene)) return 2;

  const bool fixed_step = options_.frames >= 0;
  FramePacer pacer(options_.max_fps);
  WindowInput in;
  bool engine_running = false;
  using clock = std::chrono::steady_clock;
  const auto loop_start = clock::now();
  auto last = loop_start;
  while (options_.frames < 0 || stats_.frames < options_.frames) {
    window->poll_events(in);
    if (in.quit_requested) break;
    if (in.focus_lost) {
      // The player may not come back: keep what they reached, and stop the noise.
      mixer.pause(true);
      prefs_.flush();
    }
    if (in.focus_gained) mixer.pause(false);
    InputState& state = engine.input();
    fill_input(in, state);
    ad_service.take_input(state, engine.time().real_time);

    auto t = clock::now();
    double dt = fixed_step ? 1.0 / 60 : std::min(std::chrono::duration<double>(t - last).count(), kMaxFrameSeconds);
    last = t;
    engine.frame(dt);
    ++stats_.frames;

    // The engine note follows the bus being driven, and stops where none is.
    const Vehicle* driven = driven_vehicle(engine.scene());
    if ((driven != nullptr) != engine_running) {
      engine_running = driven != nullptr;
      mixer.set_engine_running(engine_running);
    }
    if (driven) {
      float top = std::max(driven->tuning.top_speed_kmh, 1.0f);
      sound.set_engine(std::clamp(driven->speed_kmh / top, 0.0f, 1.0f), driven->input.throttle);
    }

    if (!options_.screenshot.empty() && stats_.frames == options_.frames) {
      if (!window->save_png(options_.screenshot)) log_error("cannot write " + options_.screenshot);
    }
    const auto swap_start = clock::now();
    window->swap();
    if (!fixed_step) {
      const auto now = clock::now();
      double rest = pacer.after_frame(0, std::chrono::duration<double>(now - t).count(),
                                      std::chrono::duration<double>(now - swap_start).count());
      if (rest > 0) std::this_thread::sleep_for(std::chrono::duration<double>(rest));
    }
    if (engine.quit_requested()) break;
  }
  stats_.seconds = std::chrono::duration<double>(clock::now() - loop_start).count();
  prefs_.flush();
  return engine.any_load_failed() ? 2 : 0;
}

bool screenshot_scene(const Scene& scene, const std::string& path, int width, int height, std::string* error) {
  WindowOptions wo;
  wo.width = width;
  wo.height = height;
  wo.hidden = true;
  wo.vsync = false;
  std::unique_ptr<SdlWindow> window = SdlWindow::create(wo, error);
  if (!window) return false;
  TextAtlas atlas;
  GlRenderer gl(&atlas);
  if (!gl.ok()) {
    if (error) *error = gl.error();
    return false;
  }
  SceneRenderer renderer(&gl, &atlas, nullptr);
  renderer.render(scene, window->width(), window->height(), real_time());
  if (!window->save_png(path)) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace busline
