// DesktopApp::run: a window run of the game, from opening the window to the last save. The run's
// state and its steps live in DesktopRun, one named step a part of the frame.
#include "platform/desktop_app.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <thread>

#include "engine/engine.h"
#include "engine/engine_current.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/prefs_store.h"
#include "engine/replay.h"
#include "engine/settings.h"
#include "engine/stop_signal.h"
#include "platform/audio_mixer.h"
#include "platform/bullet_physics.h"
#include "platform/drawn_ad_service.h"
#include "platform/frame_pacer.h"
#include "platform/frame_trace.h"
#include "platform/gl_renderer.h"
#include "platform/main_loop.h"
#include "platform/menu_music.h"
#include "platform/mixer_audio_backend.h"
#include "platform/platform_components.h"
#include "platform/resolution_scaler.h"
#include "platform/reverse_beeper.h"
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

/// A longer stall (window drag, debugger, a page coming back) counts as this. A slow machine's
/// frames (down to 4 a second: a phone's browser by night) still count in full, so game time
/// stays real rather than turning into slow motion; the physics steps them at 1/60 s each.
constexpr double kMaxFrameSeconds = 0.25;
constexpr double kUnchangedFrameSeconds = 1.0 / 60;  ///< a frame that drew nothing still lasts a display period
/// The clouds drift too slowly to need every frame: twice a second keeps them moving.
constexpr double kCloudRefreshSeconds = 0.5;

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

/// The dynamic resolution's scaler. Software GL stretches only a half-size scene cheaply
/// (gl_renderer.h): there it is that or full.
ResolutionScaler make_scaler([[maybe_unused]] const GlRenderer& gl) {
#if defined(__EMSCRIPTEN__)
  return ResolutionScaler(web_render_scale_bounds(Quality::low).min, 1.0 / 60, ScaleSteps::any);
#else
  return ResolutionScaler(kMinRenderScale, 1.0 / 60, gl.software_raster() ? ScaleSteps::full_or_floor : ScaleSteps::any);
#endif
}

std::unique_ptr<SdlWindow> open_window(const DesktopOptions& options, const SettingsStore* settings) {
  WindowOptions wo;
  wo.width = options.width;
  wo.height = options.height;
  wo.vsync = options.vsync && (!settings || settings->get().vsync);
  wo.fullscreen = options.fullscreen;
  wo.hidden = options.hidden;
  std::string error;
  std::unique_ptr<SdlWindow> window = SdlWindow::create(wo, &error);
  if (!window) log_error("cannot open the window: " + error);
  return window;
}

/// BUSLINE_INPUT_PROBE=SECONDS: every SECONDS a press of the Down arrow, then of the Up arrow, and
/// so on (each let go a frame later; a menu's focus goes back and forth) joins the window's events
/// as a player's would, marked "key probe" in the frame trace on the frame that takes it in: the
/// frames from there to the first one drawn are the input's lag (bench/input_latency.sh).
class InputProbe {
 public:
  InputProbe() {
    const char* text = std::getenv("BUSLINE_INPUT_PROBE");
    every_ = text ? std::max(0.0, std::atof(text)) : 0.0;
    next_ = 2 * every_;
  }
  /// After a frame that ended `at` seconds into the run; true when it pressed a key.
  bool after_frame(double at) {
    if (every_ <= 0) return false;
    if (release_) {
      push_key(SDL_KEYUP, key_);
      release_ = false;
      return false;
    }
    if (at < next_) return false;
    key_ = key_ == SDL_SCANCODE_DOWN ? SDL_SCANCODE_UP : SDL_SCANCODE_DOWN;
    push_key(SDL_KEYDOWN, key_);
    release_ = true;
    next_ = at + every_;
    return true;
  }

 private:
  static void push_key(Uint32 type, SDL_Scancode code) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    SDL_PushEvent(&e);
  }
  double every_ = 0;
  double next_ = 0;
  bool release_ = false;
  SDL_Scancode key_ = SDL_SCANCODE_UP;
};

/// Removes a settings listener when the run ends.
struct ListenerGuard {
  SettingsStore* store;
  int id = 0;
  ~ListenerGuard() {
    if (store && id) store->remove_listener(id);
  }
};

/// One window run: the services around the engine, the engine, and the frame loop's state. It
/// lives on DesktopApp::run's stack, which the browser's loop keeps (main_loop_web.cpp). Members
/// are declared in the order they are made, so they go in the reverse one: the engine before
/// the renderer, the mixer and the window it draws and sounds through.
class DesktopRun {
 public:
  DesktopRun(PrefsStore& prefs, const DesktopOptions& options, DesktopStats& stats, int& exit_code,
             SettingsStore* settings, SdlWindow& window, TextAtlas& atlas, GlRenderer& gl);
  /// The run's exit code, as DesktopApp::run returns it.
  int run();

 private:
  using clock = std::chrono::steady_clock;

  void set_up_render_scale();
  void listen_to_settings();
  EngineServices services();
  /// The engine's draw hook: builds the frame's draw list and draws it unless it is unchanged.
  void render(Scene& scene);
  /// One frame of the loop; false ends the run.
  bool frame();
  /// Window events: focus, redraws, F3 and F11; false when the window or a signal ends the run.
  bool take_window_events();
  /// This frame's game seconds, measured from the last frame to `now`, in whole replay units.
  double frame_seconds(clock::time_point now);
  /// Runs the frame in the engine or in the replay being watched; false ends the run.
  bool advance(double dt);
  /// The menus' tune, the engine note of the bus heard, the reversing beep.
  void update_sound(Engine& shown, double dt);
  /// Screenshot, swap (the dynamic resolution learns the frame's cost) and sleep to the frame rate.
  void present(clock::time_point frame_begun);
  /// The frame's statistics, its frame trace line and the input probe.
  void count_frame(const Engine& shown);
  void end_watch();
  /// Saves progress and settings; the exit code.
  int finish();
  float bounded(float scale) const;

  PrefsStore& prefs_;
  const DesktopOptions& options_;
  DesktopStats& stats_;
  int& exit_code_;
  SettingsStore* settings_;
  SdlWindow& window_;
  GlRenderer& gl_;
  AudioMixer mixer_;
  MixerAudioBackend sound_;
  DrawnAdService ad_service_;
#if defined(__EMSCRIPTEN__)
  BrowserUrlOpener opener_;
#else
  XdgUrlOpener opener_;
#endif
  SceneRenderer scene_renderer_;
  // The scene's size follows the frame rate, unless BUSLINE_RENDER_SCALE fixes it (1: always full
  // size, for comparing frame rates).
  const std::optional<float> fixed_scale_;
  ResolutionScaler scaler_;
#if defined(__EMSCRIPTEN__)
  ScaleBounds bounds_{};
#endif
  ListenerGuard settings_listener_;
  SaveNotice notice_;
  std::string watch_status_;  // the line over a replay being watched
  FrameDrawList draw_list_;   // reused between frames
  // The last picture put on screen. A window run that would draw it again (a still menu) leaves
  // the screen as it is: software GL spends most of a core drawing an unchanged frame 60 times a
  // second. Fixed-step runs (screenshots, tests of pictures) always draw.
  FrameDrawList shown_list_;
  bool picture_drawn_ = false;
  int shown_width_ = 0, shown_height_ = 0;
  double shown_at_ = -1;
  const bool fixed_step_;
  FrameTraceFile trace_;
  float drawn_scale_ = 1;  // the scale of the picture drawn last
  InputProbe probe_;
  std::string warmed_for_;           // the scene whose first frames also warmed the smaller buffer
  std::string programs_warmed_for_;  // the scene whose first frame built every program it can use
  long long drawn_ = 0;
  std::optional<Engine> engine_;
  // Made after the engine, so it goes first; it sees the first scene's load.
  std::unique_ptr<EngineTap> tap_;
  FramePacer pacer_;
  WindowInput in_;
  FrameUnits frame_units_;
  std::unique_ptr<ReplayWatch> watch_;  // a replay being watched, in an engine of its own
  bool engine_running_ = false;
  MenuMusic music_;
  ReverseBeeper beeper_;
  clock::time_point loop_start_, last_, frame_start_;
  double frame_cpu_start_ = 0;
};

DesktopRun::DesktopRun(PrefsStore& prefs, const DesktopOptions& options, DesktopStats& stats, int& exit_code,
                       SettingsStore* settings, SdlWindow& window, TextAtlas& atlas, GlRenderer& gl)
    : prefs_(prefs),
      options_(options),
      stats_(stats),
      exit_code_(exit_code),
      settings_(settings),
      window_(window),
      gl_(gl),
      mixer_(options.mute),
      sound_(mixer_),
      scene_renderer_(&gl, &atlas, &ad_service_),
      fixed_scale_(fixed_render_scale(std::getenv("BUSLINE_RENDER_SCALE"))),
      scaler_(make_scaler(gl)),
      settings_listener_{settings},
      fixed_step_(options.frames >= 0),
#if defined(__EMSCRIPTEN__)
      pacer_(0),  // the browser calls each frame at the display's rate; a sleep there would spin
#else
      pacer_(options.max_fps),
#endif
      music_(options.music_scenes, options.music_after_jingle) {
  set_up_render_scale();
  listen_to_settings();
  if (!options_.frame_trace.empty() && !trace_.open(options_.frame_trace))
    log_error("cannot write the frame trace " + options_.frame_trace);
  drawn_scale_ = scene_renderer_.render_scale;
}

float DesktopRun::bounded(float scale) const {
#if defined(__EMSCRIPTEN__)
  return std::clamp(scale, bounds_.min, bounds_.max);
#else
  return scale;
#endif
}

void DesktopRun::set_up_render_scale() {
  apply_quality_override(scene_renderer_.quality, std::getenv("BUSLINE_QUALITY"));
  scene_renderer_.show_volumes = options_.show_volumes;
  // For comparing pictures and frame rates: BUSLINE_SMOOTH_SMALL=0 stretches the smaller scene as drawn.
  if (const char* s = std::getenv("BUSLINE_SMOOTH_SMALL")) scene_renderer_.smooth_small_scene = std::string(s) != "0";
#if defined(__EMSCRIPTEN__)
  // A phone's first visit: Low, which holds a playable frame rate there; the player may raise it.
  if (settings_ && std::getenv("BUSLINE_START_LOW")) {
    Settings first = settings_->get();
    first.quality = Quality::low;
    settings_->set(first);
  }
  bounds_ = web_render_scale_bounds(settings_ ? settings_->get().quality : Quality::high);
  // A phone starts small and grows where it keeps up, rather than crawling through its first windows.
  if (std::getenv("BUSLINE_SMALL_SCREEN")) scaler_.start_at(bounds_.min);
#endif
  scene_renderer_.render_scale = fixed_scale_.value_or(bounded(scaler_.scale()));
}

void DesktopRun::listen_to_settings() {
  // The settings screen's changes take effect at once: volumes, quality, vsync, window.
  if (!settings_) return;
  settings_listener_.id = settings_->add_listener([this, last = std::optional<Settings>()](const Settings& s) mutable {
    mixer_.set_channel_volume(SoundChannel::music, static_cast<float>(s.music_volume) / 100.0f);
    mixer_.set_channel_volume(SoundChannel::effects, static_cast<float>(s.effects_volume) / 100.0f);
    scene_renderer_.quality = quality_preset(s.quality);
    apply_quality_override(scene_renderer_.quality, std::getenv("BUSLINE_QUALITY"));
#if defined(__EMSCRIPTEN__)
    bounds_ = web_render_scale_bounds(s.quality);
#endif
    // The window opened as the command line and the settings asked; later changes move it, and
    // only the one that changed (F11 may have left full screen since, a volume change keeps it so).
    if (last) {
      if (s.vsync != last->vsync) window_.set_vsync(s.vsync && options_.vsync);
      if (s.fullscreen != last->fullscreen && s.fullscreen != window_.fullscreen()) window_.set_fullscreen(s.fullscreen);
      if ((s.window_width != last->window_width || s.window_height != last->window_height) && !window_.fullscreen())
        window_.set_size(s.window_width, s.window_height);
    }
    last = s;
  });
}

EngineServices DesktopRun::services() {
  EngineServices services;
  services.prefs = &prefs_;
  services.ads = &ad_service_;
  services.urls = &opener_;
  services.audio = &sound_;
  services.make_physics = [](Scene&) { return std::make_unique<BulletPhysics>(); };
  services.render = [this](Scene& scene) { render(scene); };
  return services;
}

void DesktopRun::render(Scene& scene) {
  const double now = real_time();
  const int width = window_.width(), height = window_.height();
  scene_renderer_.build_into(scene, width, height, now, draw_list_);
  notice_.append_canvas(draw_list_, static_cast<float>(width), static_cast<float>(height), now);
  if (!watch_status_.empty())
    append_watch_status(draw_list_, watch_status_, static_cast<float>(width), static_cast<float>(height));
  if (!fixed_step_ && shown_at_ >= 0 && width == shown_width_ && height == shown_height_ &&
      same_picture(draw_list_, shown_list_, now - shown_at_ < kCloudRefreshSeconds)) {
    picture_drawn_ = false;
    return;
  }
  // Each scene's first frame, except the program's very first (on screen soonest without it).
  ++drawn_;
  if (drawn_ > 1 && !draw_list_.meshes.empty() && scene.name() != programs_warmed_for_) {
    // Every program the scene can come to use, built at its load, not mid-level.
    programs_warmed_for_ = scene.name();
    gl_.warm_programs(draw_list_);
  }
  if (!fixed_scale_ && drawn_ > 1 && scene.name() != warmed_for_) {
    warmed_for_ = scene.name();
    gl_.warm_smaller_target();
  }
  gl_.render(draw_list_, width, height);
  drawn_scale_ = scene_renderer_.render_scale;
  picture_drawn_ = true;
  ++stats_.drawn_frames;
  stats_.drawn_width = width;
  stats_.drawn_height = height;
  shown_width_ = width;
  shown_height_ = height;
  shown_at_ = now;
  std::swap(draw_list_, shown_list_);  // the next frame builds into the older buffers
}

int DesktopRun::run() {
  Engine& engine = engine_.emplace(services(), options_.scene_dir, options_.catalogue);
  // Bodies and the chase camera are drawn between physics steps, so motion is even at any frame rate.
  scene_renderer_.poses = &engine.render_poses();
  // A page whose main pointer is a finger (the page says so) lays its screens out for touch.
  engine.input().touch_first = std::getenv("BUSLINE_TOUCH_FIRST") != nullptr;
  tap_ = options_.make_tap ? options_.make_tap(engine) : nullptr;
  if (!engine.load_now(options_.scene)) return 3;

  loop_start_ = last_ = frame_start_ = clock::now();
  frame_cpu_start_ = trace_.is_open() ? thread_cpu_seconds() : 0;
  // One frame per call; the loop itself is the platform's (a callback per display frame in a browser).
  run_main_loop(engine, prefs_, [this] { return frame(); });
  stats_.seconds = std::chrono::duration<double>(clock::now() - loop_start_).count();
  if (trace_.is_open() && !trace_.close())
    log_error("the frame trace " + options_.frame_trace + " could not be written whole");
  end_watch();
  return finish();
}

bool DesktopRun::frame() {
  if (options_.frames >= 0 && stats_.frames >= options_.frames) return false;
  if (!take_window_events()) return false;
  Engine& engine = *engine_;
  InputState& state = engine.input();
  fill_input(in_, state, keys_drive(engine.scene()));
  ad_service_.take_input(state, engine.time().real_time);

  const auto frame_begun = clock::now();
  const double dt = frame_seconds(frame_begun);
  if (!advance(dt)) return false;
  ++stats_.frames;
  Engine& shown_engine = watch_ ? watch_->engine() : engine;
  update_sound(shown_engine, dt);
  if (!options_.screenshot.empty() && stats_.frames == options_.frames) {
    if (!window_.save_png(options_.screenshot)) log_error("cannot write " + options_.screenshot);
  }
  notice_.update(prefs_, engine.time().real_time, settings_store());
  present(frame_begun);
  count_frame(shown_engine);
  return !engine.quit_requested();
}

bool DesktopRun::take_window_events() {
  window_.poll_events(in_);
  if (trace_.is_open()) {
    if (in_.resized) trace_.trace().note("resized");
    if (in_.exposed) trace_.trace().note("exposed");
    if (in_.focus_lost) trace_.trace().note("focus lost");
  }
  // SIGTERM, SIGINT and SIGHUP end the game like closing its window: saved, exit 0.
  if (in_.quit_requested || stop_signal()) return false;
  if (in_.focus_lost) {
    // The player may not come back: keep what they reached, and stop the noise.
    mixer_.pause(true);
    make_engine_current(*engine_);  // a replay's engine may be the current one
    finish_saving(*engine_, prefs_);
  }
  if (in_.focus_gained) mixer_.pause(false);
  if (in_.exposed || in_.resized) shown_at_ = -1;  // the screen's picture must be drawn afresh
  if (in_.volumes_toggled) scene_renderer_.show_volumes = !scene_renderer_.show_volumes;
  if (in_.fullscreen_toggled) {
    // F11 goes through the settings, so their switch shows what the window does (and the
    // listener moves the window); without settings it moves the window itself.
    const bool on = !window_.fullscreen();
    if (settings_) {
      Settings s = settings_->get();
      s.fullscreen = on;
      settings_->set(s);
    }
    window_.set_fullscreen(on);  // does nothing when the settings' listener has done it
  }
  return true;
}

double DesktopRun::frame_seconds(clock::time_point now) {
  const double dt =
      fixed_step_ ? 1.0 / 60 : std::min(std::chrono::duration<double>(now - last_).count(), kMaxFrameSeconds);
  last_ = now;
  // Frames last whole replay time units (a quarter of a millisecond), the remainder carried to
  // the next frame, so a recorded run's frames are exact and play back as they were.
  return frame_units_.units(dt) * kReplayTimeUnit;
}

bool DesktopRun::advance(double dt) {
  if (!watch_ && options_.take_watch)
    if (std::optional<WatchPlan> plan = options_.take_watch()) {
      watch_ = std::make_unique<ReplayWatch>(std::move(*plan), engine_->services(), options_.scene_dir,
                                             options_.catalogue);
      scene_renderer_.poses = &watch_->engine().render_poses();
    }
  if (!watch_) {
    if (options_.before_frame && !options_.before_frame(*engine_)) return false;
    engine_->frame(dt);
    return true;
  }
  if (trace_.is_open() && watch_status_.empty()) trace_.trace().note("replay");
  watch_status_ = watch_->status();
  if (!watch_->frame(dt, in_)) {
    const bool refused = !watch_->error().empty();
    if (refused) log_error("replay refused: " + watch_->error());
    end_watch();
    if (options_.quit_after_watch) {
      exit_code_ = refused ? 6 : 0;
      return false;
    }
  }
  return true;
}

void DesktopRun::update_sound(Engine& shown, double dt) {
  music_.update(mixer_, shown.scene_name(), dt);
  // The engine note follows the bus being driven, idles while a stop holds it, and stops where
  // no bus is shown.
  const Vehicle* driven = heard_vehicle(shown.scene());
  if ((driven != nullptr) != engine_running_) {
    engine_running_ = driven != nullptr;
    mixer_.set_engine_running(engine_running_);
  }
  if (driven) {
    float top = std::max(driven->tuning.top_speed_kmh, 1.0f);
    sound_.set_engine(std::clamp(driven->speed_kmh / top, 0.0f, 1.0f), driven->input.throttle);
  }
  beeper_.update(mixer_, driven);
}

void DesktopRun::present(clock::time_point frame_begun) {
  double work = 0;
  if (!fixed_scale_ && picture_drawn_) {
    // The frame's own cost: finished before the swap, whose wait for the display is not work
    // but whose copy of the picture to the display is.
    gl_.finish();
    work = std::chrono::duration<double>(clock::now() - frame_begun).count();
  }
  const auto swap_start = clock::now();
  if (picture_drawn_ || fixed_step_) {
    const double swap_cpu_start = fixed_scale_ ? 0 : thread_cpu_seconds();
    window_.swap();
    if (!fixed_scale_) {
      scaler_.add_frame(work + std::max(0.0, thread_cpu_seconds() - swap_cpu_start));
      scene_renderer_.render_scale = bounded(scaler_.scale());
    }
  }
  if (fixed_step_) return;
  // Where vsync does not hold the rate, a fast frame sleeps out the rest of its period; a
  // frame that left the screen as it was has no swap to wait in, so it sleeps too.
  const auto now = clock::now();
  const double spent = std::chrono::duration<double>(now - frame_begun).count();
  const double rest = picture_drawn_
                          ? pacer_.after_frame(0, spent, std::chrono::duration<double>(now - swap_start).count())
                          : kUnchangedFrameSeconds - spent;
  if (rest > 0) std::this_thread::sleep_for(std::chrono::duration<double>(rest));
}

void DesktopRun::count_frame(const Engine& shown_engine) {
  const auto shown = clock::now();
  if (stats_.frames == 1) stats_.first_shown = shown;
  // The first frame carries the scene's start-up; it is not a frame rate.
  if (stats_.frames > 1)
    stats_.frame_seconds.push_back(static_cast<float>(std::chrono::duration<double>(shown - frame_start_).count()));
  if (trace_.is_open()) {
    const double cpu = thread_cpu_seconds();
    FrameFacts f;
    f.end_s = std::chrono::duration<double>(shown - loop_start_).count();
    f.wall_ms = std::chrono::duration<double, std::milli>(shown - frame_start_).count();
    f.cpu_ms = (cpu - frame_cpu_start_) * 1000;
    f.scale = drawn_scale_;
    f.scene = shown_engine.scene_name();
    f.drawn = picture_drawn_;
    f.heap_bytes = heap_bytes_in_use();
    f.programs_built = GlRenderer::programs_built();
    trace_.write(f);
    frame_cpu_start_ = cpu;
  }
  if (probe_.after_frame(std::chrono::duration<double>(shown - loop_start_).count()) && trace_.is_open())
    trace_.trace().note("key probe");
  frame_start_ = shown;
}

void DesktopRun::end_watch() {
  watch_.reset();
  watch_status_.clear();
  make_engine_current(*engine_);
  scene_renderer_.poses = &engine_->render_poses();
}

int DesktopRun::finish() {
  if (exit_code_ != 0) return exit_code_;
  if (!finish_saving(*engine_, prefs_)) {
    log_error("progress could not be saved: " + prefs_.last_error());
    return 4;
  }
  if (SettingsStore* settings = settings_store(); settings && !settings->flush()) {
    log_error("settings could not be saved: " + settings->last_error());
    return 4;
  }
  return engine_->any_load_failed() ? 3 : 0;
}

}  // namespace

int DesktopApp::run() {
  link_platform_components();
  SettingsStore* settings = settings_store();
  std::unique_ptr<SdlWindow> window = open_window(options_, settings);
  if (!window) return 3;
  log_info("graphics: " + window->gl_description());
  TextAtlas atlas;
  GlRenderer gl(&atlas);
  if (!gl.ok()) {
    log_error("cannot draw: " + gl.error());
    return 3;
  }
  DesktopRun session(prefs_, options_, stats_, exit_code_, settings, *window, atlas, gl);
  return session.run();
}

}  // namespace busline
