#include "platform/desktop_app.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <thread>

#include "engine/engine.h"
#include "engine/engine_current.h"
#include "engine/i18n.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/prefs_store.h"
#include "engine/replay.h"
#include "engine/stop_signal.h"
#include "engine/settings.h"
#include "platform/frame_pacer.h"
#include "platform/frame_trace.h"
#include "platform/audio_mixer.h"
#include "platform/bullet_physics.h"
#include "platform/drawn_ad_service.h"
#include "platform/gl_renderer.h"
#include "platform/main_loop.h"
#include "platform/menu_music.h"
#include "platform/reverse_beeper.h"
#include "platform/mixer_audio_backend.h"
#include "platform/platform_components.h"
#include "platform/resolution_scaler.h"
#include "platform/scene_renderer.h"
#include "platform/sdl_window.h"
#include "platform/text_atlas.h"
#if defined(__EMSCRIPTEN__)
#include <emscripten/html5.h>

#include "platform/url_opener_web.h"
#else
#include "platform/xdg_url_opener.h"
#endif

namespace busline {

namespace {

// CPU seconds this thread has run: a swap that waits for the display sleeps, one that copies
// the picture to it (software GL, a virtual display) works.
double thread_cpu_seconds() {
#if defined(CLOCK_THREAD_CPUTIME_ID)
  timespec ts{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) == 0) return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
#endif
  return 0;
}

/// The smallest share of the window's width and height the dynamic resolution draws the scene at.
constexpr float kMinRenderScale = 0.5f;

#if defined(__EMSCRIPTEN__)
/// A browser's canvas has the display's pixel density (three pixels a CSS pixel on phones), and
/// a page's GL is often software (SwiftShader) or a phone's GPU. There the quality bounds the share
/// the scene is drawn at, so Low really is cheaper: one pixel a CSS pixel on a phone (a ninth of
/// the full count), half size elsewhere. The canvas (buttons, text) stays sharp.
struct ScaleBounds {
  float min, max;
};
ScaleBounds web_render_scale_bounds(Quality q) {
  const double ratio = std::max(emscripten_get_device_pixel_ratio(), 1.0);
  const float floor = std::clamp(static_cast<float>(1.0 / ratio), 0.25f, kMinRenderScale);
  switch (q) {
    case Quality::low: return {floor, floor};
    case Quality::medium: return {kMinRenderScale, 0.75f};
    case Quality::high: return {kMinRenderScale, 1.0f};
  }
  return {kMinRenderScale, 1.0f};
}
#endif

/// BUSLINE_RENDER_SCALE as a fixed scale (0.1 .. 1); nothing when unset or not a number.
std::optional<float> fixed_render_scale(const char* text) {
  if (!text || !*text) return std::nullopt;
  char* end = nullptr;
  const float v = std::strtof(text, &end);
  if (*end != '\0' || !(v > 0)) return std::nullopt;
  return std::clamp(v, 0.1f, 1.0f);
}

constexpr float kStickDeadZone = 0.15f;   ///< stick travel ignored around the centre, 0..1
/// A longer stall (window drag, debugger, a page coming back) counts as this. A slow machine's
/// frames (down to 4 a second: a phone's browser by night) still count in full, so game time
/// stays real rather than turning into slow motion; the physics steps them at 1/60 s each.
constexpr double kMaxFrameSeconds = 0.25;
constexpr double kUnchangedFrameSeconds = 1.0 / 60;  ///< a frame that drew nothing still lasts a display period

/// Trigger travel read as released: worn triggers rest a little above zero and would creep the bus.
constexpr float kTriggerDeadZone = 0.06f;

float trigger_dead_zone(float v) { return v < kTriggerDeadZone ? 0.0f : std::min(v, 1.0f); }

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

const Vehicle* heard_vehicle(const Scene& scene) {
  // Of the shown buses, the one with the controls; else a shown one held at a stop, which idles.
  const Vehicle* driving = nullptr;
  const Vehicle* held = nullptr;
  scene.for_each_component<Vehicle>([&](const Vehicle* v) {
    if (driving || !v->is_active_and_enabled()) return;
    if (v->controls.active_in_hierarchy() || v->autopilot) driving = v;
    if (!held) held = v;
  });
  return driving ? driving : held;
}

void fill_input(const WindowInput& w, InputState& out, bool driving) {
  out.keys_held.clear();
  for (int k = 0; k < kKeyCount; ++k)
    if (w.keys_held[static_cast<size_t>(k)]) out.keys_held.insert(key_name(static_cast<Key>(k)));
  out.keys_held.insert(w.named_keys_held.begin(), w.named_keys_held.end());
  out.key_pressed = w.named_key_pressed;
  out.pointer_x = w.pointer_x;
  out.pointer_y = w.pointer_y;
  out.pointer_down = w.pointer_down;
  out.pointer_pressed = w.pointer_pressed;
  out.pointer_released = w.pointer_released;
  out.touch_reach = InputState::kTouchReachPoints * w.pixel_density;
  out.touches.clear();
  for (const WindowTouch& t : w.touches)
    out.touches.push_back({static_cast<int>(t.id), t.x, t.y, phase_of(t.phase)});
  if (w.gamepad.connected) {
    out.gamepad_steer = dead_zone(w.gamepad.left_x);
    out.gamepad_throttle = std::max(trigger_dead_zone(w.gamepad.right_trigger), w.gamepad.a ? 1.0f : 0.0f);
    out.gamepad_brake = std::max(trigger_dead_zone(w.gamepad.left_trigger), w.gamepad.b ? 1.0f : 0.0f);
  } else {
    out.gamepad_steer = out.gamepad_throttle = out.gamepad_brake = 0;
  }
  out.focus_lost = w.focus_lost;
  if (w.width > 0 && w.height > 0) {
    out.screen_width = w.width;
    out.screen_height = w.height;
  }
  out.display_width = w.display_width;
  out.display_height = w.display_height;
  // Menus: arrows and Enter, or the D-pad and A, unless they drive the bus; Escape and Start
  // always lead back (in a level: pause), B only when it is not the brake.
  out.nav.clear();
  const GamepadState& g = w.gamepad;
  auto add = [&](bool pressed, NavAction a) {
    if (pressed) out.nav.push_back(a);
  };
  if (!driving) {
    add(w.pressed(Key::up) || g.up_pressed, NavAction::up);
    add(w.pressed(Key::down) || g.down_pressed, NavAction::down);
    add(w.pressed(Key::left) || g.left_pressed, NavAction::left);
    add(w.pressed(Key::right) || g.right_pressed, NavAction::right);
    add(w.pressed(Key::enter) || g.a_pressed, NavAction::press);
    add(g.b_pressed, NavAction::back);
  }
  add(w.pressed(Key::escape) || g.start_pressed, NavAction::back);
}

void append_watch_status(FrameDrawList& out, const std::string& text, float width, float height) {
  const float s = std::min(width / 1280.0f, height / 720.0f);
  const CanvasRect r{width * 0.5f - 520 * s, 12 * s, 1040 * s, 44 * s};
  out.add_fill({r, {0.05f, 0.07f, 0.1f, 0.7f}, 10 * s, 0, {0, 0, 0, 0}});
  CanvasText t;
  t.text = text;
  t.rect = r;
  t.px = 20 * s;
  t.color = {1, 0.85f, 0.3f, 1};
  t.bold = true;
  out.add_text(t);
}

bool finish_saving(Engine& engine, PrefsStore& store) {
  if (store.group_open()) {
    // The frames below must not deliver the last poll's tap a second time.
    InputState& in = engine.input();
    in.pointer_pressed = in.pointer_released = in.pointer_down = false;
    in.touches.clear();
  }
  for (int i = 0; store.group_open() && i < PrefsStore::kMaxGroupFrames; ++i) engine.frame();
  store.commit_group();  // never completed: what it holds was still earned
  return store.flush();
}

void show_error_box(const std::string& title, const std::string& text) {
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr);
}

void SaveNotice::update(const PrefsStore& store, double now, const SettingsStore* settings) {
  // A browser's store may refuse the copy of a file that was written well.
  const std::string lasting = store.last_error().empty() ? lasting_storage_error() : std::string();
  const bool progress_failed = !store.last_error().empty();
  const bool settings_failed = settings && !settings->last_error().empty();
  const bool was_shown = shown(now);
  if (!progress_failed && !settings_failed && lasting.empty()) {
    told_ = false;
  } else if (!told_) {
    told_ = true;
    until_ = now + kSeconds;
    ++times_shown_;
    if (progress_failed)
      text_ = trf("Progress could not be saved. The game goes on and tries again; check the free space and the folder {folder}",
                  {{"folder", store.path().parent_path().string()}});
    else if (!lasting.empty())
      text_ = "Progress could not be saved in this browser. The game goes on and tries again.";
    else
      text_ = trf("Settings could not be saved. The game goes on and tries again; check the free space and the folder {folder}",
                  {{"folder", settings->path().parent_path().string()}});
  }
  if (shown(now) != was_shown) tell_save_notice(shown(now));
}

void SaveNotice::append_canvas(FrameDrawList& out, float width, float height, double now) const {
  if (!shown(now)) return;
  const float s = std::min(width / 1280.0f, height / 720.0f);
  const CanvasRect r{width * 0.1f, height - 120 * s, width * 0.8f, 90 * s};
  out.add_fill({r, {0.55f, 0.08f, 0.08f, 0.92f}, 10 * s, std::max(1.0f, 2 * s), {1, 0.85f, 0.3f, 1}});
  CanvasText t;
  t.text = text_;
  t.rect = {r.x + 16 * s, r.y, r.w - 32 * s, r.h};
  t.px = 22 * s;
  t.color = {1, 1, 1, 1};
  t.bold = true;
  t.wrap = true;
  out.add_text(t);
}

DesktopApp::DesktopApp(PrefsStore& prefs, DesktopOptions options) : prefs_(prefs), options_(std::move(options)) {}

int DesktopApp::run() {
  link_platform_components();
  SettingsStore* settings = settings_store();
  WindowOptions wo;
  wo.width = options_.width;
  wo.height = options_.height;
  wo.vsync = options_.vsync && (!settings || settings->get().vsync);
  wo.fullscreen = options_.fullscreen;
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
#if defined(__EMSCRIPTEN__)
  BrowserUrlOpener opener;
#else
  XdgUrlOpener opener;
#endif
  SceneRenderer scene_renderer(&gl, &atlas, &ad_service);
  apply_quality_override(scene_renderer.quality, std::getenv("BUSLINE_QUALITY"));
  scene_renderer.show_volumes = options_.show_volumes;
  // The scene's size follows the frame rate, unless BUSLINE_RENDER_SCALE fixes it (1: always full
  // size, for comparing frame rates).
  const std::optional<float> fixed_scale = fixed_render_scale(std::getenv("BUSLINE_RENDER_SCALE"));
  // For comparing pictures and frame rates: BUSLINE_SMOOTH_SMALL=0 stretches the smaller scene as drawn.
  if (const char* s = std::getenv("BUSLINE_SMOOTH_SMALL")) scene_renderer.smooth_small_scene = std::string(s) != "0";
  // Software GL stretches only a half-size scene cheaply (gl_renderer.h): there it is that or full.
#if defined(__EMSCRIPTEN__)
  // A phone's first visit: Low, which holds a playable frame rate there; the player may raise it.
  if (settings && std::getenv("BUSLINE_START_LOW")) {
    Settings first = settings->get();
    first.quality = Quality::low;
    settings->set(first);
  }
  ScaleBounds bounds = web_render_scale_bounds(settings ? settings->get().quality : Quality::high);
  ResolutionScaler scaler(web_render_scale_bounds(Quality::low).min, 1.0 / 60, ScaleSteps::any);
  // A phone starts small and grows where it keeps up, rather than crawling through its first windows.
  if (std::getenv("BUSLINE_SMALL_SCREEN")) scaler.start_at(bounds.min);
  auto bounded = [&bounds](float scale) { return std::clamp(scale, bounds.min, bounds.max); };
#else
  ResolutionScaler scaler(kMinRenderScale, 1.0 / 60, gl.software_raster() ? ScaleSteps::full_or_floor : ScaleSteps::any);
  auto bounded = [](float scale) { return scale; };
#endif
  scene_renderer.render_scale = fixed_scale.value_or(bounded(scaler.scale()));

  // The settings screen's changes take effect at once: volumes, quality, vsync, window.
  struct ListenerGuard {
    SettingsStore* store;
    int id = 0;
    ~ListenerGuard() {
      if (store && id) store->remove_listener(id);
    }
  } settings_listener{settings};
  if (settings) {
    SdlWindow* w = window.get();
    settings_listener.id = settings->add_listener([&, w, last = std::optional<Settings>()](const Settings& s) mutable {
      mixer.set_channel_volume(SoundChannel::music, static_cast<float>(s.music_volume) / 100.0f);
      mixer.set_channel_volume(SoundChannel::effects, static_cast<float>(s.effects_volume) / 100.0f);
      scene_renderer.quality = quality_preset(s.quality);
      apply_quality_override(scene_renderer.quality, std::getenv("BUSLINE_QUALITY"));
#if defined(__EMSCRIPTEN__)
      bounds = web_render_scale_bounds(s.quality);
#endif
      // The window opened as the command line and the settings asked; later changes move it, and
      // only the one that changed (F11 may have left full screen since, a volume change keeps it so).
      if (last) {
        if (s.vsync != last->vsync) w->set_vsync(s.vsync && options_.vsync);
        if (s.fullscreen != last->fullscreen && s.fullscreen != w->fullscreen()) w->set_fullscreen(s.fullscreen);
        if ((s.window_width != last->window_width || s.window_height != last->window_height) && !w->fullscreen())
          w->set_size(s.window_width, s.window_height);
      }
      last = s;
    });
  }

  EngineServices services;
  services.prefs = &prefs_;
  services.ads = &ad_service;
  services.urls = &opener;
  services.audio = &sound;
  services.make_physics = [](Scene&) { return std::make_unique<BulletPhysics>(); };
  SdlWindow* win = window.get();
  SaveNotice notice;
  std::string watch_status;  // the line over a replay being watched
  FrameDrawList draw_list;  // reused between frames
  // The last picture put on screen. A window run that would draw it again (a still menu) leaves
  // the screen as it is: software GL spends most of a core drawing an unchanged frame 60 times a
  // second. Fixed-step runs (screenshots, tests of pictures) always draw.
  FrameDrawList shown_list;
  bool picture_drawn = false;
  int shown_width = 0, shown_height = 0;
  double shown_at = -1;
  const bool skip_unchanged = options_.frames < 0;
  FrameTraceFile trace;
  if (!options_.frame_trace.empty() && !trace.open(options_.frame_trace))
    log_error("cannot write the frame trace " + options_.frame_trace);
  float drawn_scale = scene_renderer.render_scale;  // the scale of the picture drawn last
  // BUSLINE_INPUT_PROBE=SECONDS: every SECONDS a press of the Down arrow, then of the Up arrow, and
  // so on (each let go a frame later; a menu's focus goes back and forth) joins the window's events
  // as a player's would, marked "key probe" in the frame trace on the frame that takes it in: the
  // frames from there to the first one drawn are the input's lag (bench/input_latency.sh).
  const char* probe_text = std::getenv("BUSLINE_INPUT_PROBE");
  const double probe_every = probe_text ? std::max(0.0, std::atof(probe_text)) : 0.0;
  double next_probe = 2 * probe_every;
  bool probe_release = false;
  SDL_Scancode probe_key = SDL_SCANCODE_UP;
  auto push_key = [](Uint32 type, SDL_Scancode code) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    SDL_PushEvent(&e);
  };
  std::string warmed_for;  // the scene whose first frames also warmed the smaller buffer
  std::string programs_warmed_for;  // the scene whose first frame built every program it can use
  long long drawn = 0;
  services.render = [&, win, dynamic = !fixed_scale](Scene& scene) {
    const double now = real_time();
    scene_renderer.build_into(scene, win->width(), win->height(), now, draw_list);
    notice.append_canvas(draw_list, static_cast<float>(win->width()), static_cast<float>(win->height()), now);
    if (!watch_status.empty()) append_watch_status(draw_list, watch_status, static_cast<float>(win->width()), static_cast<float>(win->height()));
    // The clouds drift too slowly to need every frame: twice a second keeps them moving.
    constexpr double kCloudRefreshSeconds = 0.5;
    if (skip_unchanged && shown_at >= 0 && win->width() == shown_width && win->height() == shown_height &&
        same_picture(draw_list, shown_list, now - shown_at < kCloudRefreshSeconds)) {
      picture_drawn = false;
      return;
    }
    // Each scene's first frame, except the program's very first (on screen soonest without it).
    ++drawn;
    if (drawn > 1 && !draw_list.meshes.empty() && scene.name() != programs_warmed_for) {
      // Every program the scene can come to use, built at its load, not mid-level.
      programs_warmed_for = scene.name();
      gl.warm_programs(draw_list);
    }
    if (dynamic && drawn > 1 && scene.name() != warmed_for) {
      warmed_for = scene.name();
      gl.warm_smaller_target();
    }
    gl.render(draw_list, win->width(), win->height());
    drawn_scale = scene_renderer.render_scale;
    picture_drawn = true;
    ++stats_.drawn_frames;
    stats_.drawn_width = win->width();
    stats_.drawn_height = win->height();
    shown_width = win->width();
    shown_height = win->height();
    shown_at = now;
    std::swap(draw_list, shown_list);  // the next frame builds into the older buffers
  };
  Engine engine(std::move(services), options_.scene_dir, options_.catalogue);
  // Bodies and the chase camera are drawn between physics steps, so motion is even at any frame rate.
  scene_renderer.poses = &engine.render_poses();
  // A page whose main pointer is a finger (the page says so) lays its screens out for touch.
  engine.input().touch_first = std::getenv("BUSLINE_TOUCH_FIRST") != nullptr;
  // Declared after the engine, so it goes first; it sees the first scene's load.
  std::unique_ptr<EngineTap> tap = options_.make_tap ? options_.make_tap(engine) : nullptr;
  if (!engine.load_now(options_.scene)) return 3;

  const bool fixed_step = options_.frames >= 0;
#if defined(__EMSCRIPTEN__)
  FramePacer pacer(0);  // the browser calls each frame at the display's rate; a sleep there would spin
#else
  FramePacer pacer(options_.max_fps);
#endif
  WindowInput in;
  FrameUnits frame_units;
  std::unique_ptr<ReplayWatch> watch;  // a replay being watched, in an engine of its own
  auto end_watch = [&] {
    watch.reset();
    watch_status.clear();
    make_engine_current(engine);
    scene_renderer.poses = &engine.render_poses();
  };
  bool engine_running = false;
  MenuMusic music(options_.music_scenes, options_.music_after_jingle);
  ReverseBeeper beeper;
  using clock = std::chrono::steady_clock;
  const auto loop_start = clock::now();
  auto last = loop_start;
  auto frame_start = loop_start;
  // One frame per call; the loop itself is the platform's (a callback per display frame in a browser).
  double frame_cpu_start = trace.is_open() ? thread_cpu_seconds() : 0;
  run_main_loop(engine, prefs_, [&]() -> bool {
    if (options_.frames >= 0 && stats_.frames >= options_.frames) return false;
    window->poll_events(in);
    if (trace.is_open()) {
      if (in.resized) trace.trace().note("resized");
      if (in.exposed) trace.trace().note("exposed");
      if (in.focus_lost) trace.trace().note("focus lost");
    }
    // SIGTERM, SIGINT and SIGHUP end the game like closing its window: saved, exit 0.
    if (in.quit_requested || stop_signal()) return false;
    if (in.focus_lost) {
      // The player may not come back: keep what they reached, and stop the noise.
      mixer.pause(true);
      make_engine_current(engine);  // a replay's engine may be the current one
      finish_saving(engine, prefs_);
    }
    if (in.focus_gained) mixer.pause(false);
    if (in.exposed || in.resized) shown_at = -1;  // the screen's picture must be drawn afresh
    if (in.volumes_toggled) scene_renderer.show_volumes = !scene_renderer.show_volumes;
    if (in.fullscreen_toggled) {
      // F11 goes through the settings, so their switch shows what the window does (and the
      // listener above moves the window); without settings it moves the window itself.
      const bool on = !window->fullscreen();
      if (settings) {
        Settings s = settings->get();
        s.fullscreen = on;
        settings->set(s);
      }
      window->set_fullscreen(on);  // does nothing when the settings' listener has done it
    }
    InputState& state = engine.input();
    fill_input(in, state, keys_drive(engine.scene()));
    ad_service.take_input(state, engine.time().real_time);

    auto t = clock::now();
    double dt = fixed_step ? 1.0 / 60 : std::min(std::chrono::duration<double>(t - last).count(), kMaxFrameSeconds);
    last = t;
    // Frames last whole replay time units (a quarter of a millisecond), the remainder carried to
    // the next frame, so a recorded run's frames are exact and play back as they were.
    dt = frame_units.units(dt) * kReplayTimeUnit;
    if (!watch && options_.take_watch)
      if (std::optional<WatchPlan> plan = options_.take_watch()) {
        watch = std::make_unique<ReplayWatch>(std::move(*plan), engine.services(), options_.scene_dir, options_.catalogue);
        scene_renderer.poses = &watch->engine().render_poses();
      }
    if (watch) {
      if (trace.is_open() && watch_status.empty()) trace.trace().note("replay");
      watch_status = watch->status();
      if (!watch->frame(dt, in)) {
        const bool refused = !watch->error().empty();
        if (refused) log_error("replay refused: " + watch->error());
        end_watch();
        if (options_.quit_after_watch) {
          exit_code_ = refused ? 6 : 0;
          return false;
        }
      }
    } else {
      if (options_.before_frame && !options_.before_frame(engine)) return false;
      engine.frame(dt);
    }
    ++stats_.frames;
    Engine& shown_engine = watch ? watch->engine() : engine;
    music.update(mixer, shown_engine.scene_name(), dt);

    // The engine note follows the bus being driven, idles while a stop holds it, and stops where
    // no bus is shown.
    const Vehicle* driven = heard_vehicle(shown_engine.scene());
    if ((driven != nullptr) != engine_running) {
      engine_running = driven != nullptr;
      mixer.set_engine_running(engine_running);
    }
    if (driven) {
      float top = std::max(driven->tuning.top_speed_kmh, 1.0f);
      sound.set_engine(std::clamp(driven->speed_kmh / top, 0.0f, 1.0f), driven->input.throttle);
    }
    beeper.update(mixer, driven);

    if (!options_.screenshot.empty() && stats_.frames == options_.frames) {
      if (!window->save_png(options_.screenshot)) log_error("cannot write " + options_.screenshot);
    }
    notice.update(prefs_, engine.time().real_time, settings_store());
    double work = 0;
    if (!fixed_scale && picture_drawn) {
      // The frame's own cost: finished before the swap, whose wait for the display is not work
      // but whose copy of the picture to the display is.
      gl.finish();
      work = std::chrono::duration<double>(clock::now() - t).count();
    }
    const auto swap_start = clock::now();
    if (picture_drawn || fixed_step) {
      const double swap_cpu_start = fixed_scale ? 0 : thread_cpu_seconds();
      window->swap();
      if (!fixed_scale) {
        scaler.add_frame(work + std::max(0.0, thread_cpu_seconds() - swap_cpu_start));
        scene_renderer.render_scale = bounded(scaler.scale());
      }
    }
    if (!fixed_step) {
      // Where vsync does not hold the rate, a fast frame sleeps out the rest of its period; a
      // frame that left the screen as it was has no swap to wait in, so it sleeps too.
      const auto now = clock::now();
      double rest = picture_drawn ? pacer.after_frame(0, std::chrono::duration<double>(now - t).count(),
                                                      std::chrono::duration<double>(now - swap_start).count())
                                  : kUnchangedFrameSeconds - std::chrono::duration<double>(now - t).count();
      if (rest > 0) std::this_thread::sleep_for(std::chrono::duration<double>(rest));
    }
    const auto shown = clock::now();
    if (stats_.frames == 1) stats_.first_shown = shown;
    // The first frame carries the scene's start-up; it is not a frame rate.
    if (stats_.frames > 1) stats_.frame_seconds.push_back(static_cast<float>(std::chrono::duration<double>(shown - frame_start).count()));
    if (trace.is_open()) {
      const double cpu = thread_cpu_seconds();
      FrameFacts f;
      f.end_s = std::chrono::duration<double>(shown - loop_start).count();
      f.wall_ms = std::chrono::duration<double, std::milli>(shown - frame_start).count();
      f.cpu_ms = (cpu - frame_cpu_start) * 1000;
      f.scale = drawn_scale;
      f.scene = shown_engine.scene_name();
      f.drawn = picture_drawn;
      f.heap_bytes = heap_bytes_in_use();
      f.programs_built = GlRenderer::programs_built();
      trace.write(f);
      frame_cpu_start = cpu;
    }
    if (probe_every > 0) {
      if (probe_release) {
        push_key(SDL_KEYUP, probe_key);
        probe_release = false;
      } else if (const double at = std::chrono::duration<double>(shown - loop_start).count(); at >= next_probe) {
        probe_key = probe_key == SDL_SCANCODE_DOWN ? SDL_SCANCODE_UP : SDL_SCANCODE_DOWN;
        push_key(SDL_KEYDOWN, probe_key);
        probe_release = true;
        next_probe = at + probe_every;
        if (trace.is_open()) trace.trace().note("key probe");
      }
    }
    frame_start = shown;
    return !engine.quit_requested();
  });
  stats_.seconds = std::chrono::duration<double>(clock::now() - loop_start).count();
  if (trace.is_open() && !trace.close()) log_error("the frame trace " + options_.frame_trace + " could not be written whole");
  end_watch();
  if (exit_code_ != 0) return exit_code_;
  if (!finish_saving(engine, prefs_)) {
    log_error("progress could not be saved: " + prefs_.last_error());
    return 4;
  }
  if (SettingsStore* settings = settings_store(); settings && !settings->flush()) {
    log_error("settings could not be saved: " + settings->last_error());
    return 4;
  }
  return engine.any_load_failed() ? 3 : 0;
}

double DesktopStats::min_fps() const {
  if (frame_seconds.empty()) return 0;
  return 1.0 / std::max(1e-6f, *std::max_element(frame_seconds.begin(), frame_seconds.end()));
}

double DesktopStats::median_fps() const {
  if (frame_seconds.empty()) return 0;
  std::vector<float> s = frame_seconds;
  std::nth_element(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(s.size() / 2), s.end());
  return 1.0 / std::max(1e-6f, s[s.size() / 2]);
}

double DesktopStats::slowest_second_fps() const {
  // The first seconds carry the scene's start-up (its first draws build the driver's shaders).
  size_t begin = 0;
  for (double skipped = 0; begin < frame_seconds.size() && skipped < kStartUpSeconds; ++begin)
    skipped += frame_seconds[begin];
  if (begin == frame_seconds.size()) begin = 0;  // a run that short has nothing else to show
  double total = 0;
  for (size_t i = begin; i < frame_seconds.size(); ++i) total += frame_seconds[i];
  if (total <= 0) return 0;
  if (total < 1.0) return static_cast<double>(frame_seconds.size() - begin) / total;
  // The fewest frames a window of consecutive frames lasting at least 1 s holds, per second.
  double worst = 1e9, window = 0;
  size_t first = begin;
  for (size_t i = begin; i < frame_seconds.size(); ++i) {
    window += frame_seconds[i];
    while (window - frame_seconds[first] >= 1.0) window -= frame_seconds[first++];
    if (window >= 1.0) worst = std::min(worst, static_cast<double>(i - first + 1) / window);
  }
  return worst;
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
  apply_quality_override(renderer.quality, std::getenv("BUSLINE_QUALITY"));
  renderer.render(scene, window->width(), window->height(), real_time());
  if (!window->save_png(path)) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace busline
