/*
 * Turns a window poll into engine input and supplies the parts around a run: the choice of bus to
 * hear, the text panels, the last save, the frame rate figures and a one-picture render. The frame
 * loop calls fill_input before the engine's frame. SaveNotice follows the stores' errors from
 * frame to frame, and its panel is added to the draw list while it is up. Panels are laid out for
 * 1280 × 720 and scaled by the tighter side of the window, so they keep their proportions.
 */
#include "platform/desktop_app.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "engine/engine.h"
#include "engine/i18n.h"
#include "engine/physics.h"
#include "engine/prefs_store.h"
#include "engine/settings.h"
#include "platform/gl_renderer.h"
#include "platform/main_loop.h"
#include "platform/scene_renderer.h"
#include "platform/sdl_window.h"
#include "platform/text_atlas.h"

namespace busline {

namespace {

constexpr float kStickDeadZone = 0.15f;   ///< stick travel ignored around the centre, 0..1

/// Trigger travel read as released: worn triggers rest a little above zero and would creep the bus.
constexpr float kTriggerDeadZone = 0.06f;

// Unlike the stick, the trigger is not rescaled past its dead zone: 0.05 gives 0 and 0.06 gives
// 0.06. Anything over 1 is cut to 1.
float trigger_dead_zone(float v) { return v < kTriggerDeadZone ? 0.0f : std::min(v, 1.0f); }

// Travel beyond the dead zone is stretched back to the full range, so steering starts from 0
// without a jump and still reaches 1. A stick at -0.575 gives (0.575 - 0.15) / 0.85 = 0.5,
// returned as -0.5.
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

}  // namespace

const Vehicle* heard_vehicle(const Scene& scene) {
  // Of the shown buses, the one with the controls; else a shown one held at a stop, which idles.
  const Vehicle* driving = nullptr;
  const Vehicle* held = nullptr;
  scene.for_each_component<Vehicle>([&](const Vehicle* v) {
    // The walk cannot stop early, so once a driven bus is found the remaining ones are passed
    // over; the first driven bus wins.
    if (driving || !v->is_active_and_enabled()) return;
    if (v->controls.active_in_hierarchy() || v->autopilot) driving = v;
    if (!held) held = v;
  });
  return driving ? driving : held;
}

// The same InputState is filled again each frame, so lists are cleared first and a value left
// unset here keeps what the last frame had.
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
    // The button counts as a fully pulled trigger and the stronger of the two wins: a trigger at
    // 0.4 with A held gives 1.
    out.gamepad_throttle = std::max(trigger_dead_zone(w.gamepad.right_trigger), w.gamepad.a ? 1.0f : 0.0f);
    out.gamepad_brake = std::max(trigger_dead_zone(w.gamepad.left_trigger), w.gamepad.b ? 1.0f : 0.0f);
  } else {
    // Without this a pad unplugged in mid-turn would leave its last steering and throttle in
    // force.
    out.gamepad_steer = out.gamepad_throttle = out.gamepad_brake = 0;
  }
  out.focus_lost = w.focus_lost;
  // A window reporting no area keeps the last real size, so layout never works with a zero width
  // or height.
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
  // At 1920 × 1080 s is 1.5, so the panel is 1560 wide and starts at 960 - 780 = 180, centred.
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

// The order matters: frames first, so an open group can close by itself, then the commit, then the
// flush that writes the result. It also runs when the window loses focus, after which the game
// goes on with the same engine.
bool finish_saving(Engine& engine, PrefsStore& store) {
  if (store.group_open()) {
    // The frames below must not deliver the last poll's tap a second time.
    InputState& in = engine.input();
    in.pointer_pressed = in.pointer_released = in.pointer_down = false;
    in.touches.clear();
  }
  // Stops as soon as the group closes; the frame limit keeps a group that never closes from
  // holding up the exit.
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
  // A success only arms the next notice; one already up stays for its full time. A failure at 100
  // s shows until 108; if saving recovers at 103 and fails again at 105, the notice is put up a
  // second time, until 113.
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

// The store is held by reference and must outlive the app; the options are the app's own.
DesktopApp::DesktopApp(PrefsStore& prefs, DesktopOptions options) : prefs_(prefs), options_(std::move(options)) {}

double DesktopStats::min_fps() const {
  if (frame_seconds.empty()) return 0;
  // The floor of a microsecond keeps a frame timed at zero from dividing by zero.
  return 1.0 / std::max(1e-6f, *std::max_element(frame_seconds.begin(), frame_seconds.end()));
}

double DesktopStats::median_fps() const {
  if (frame_seconds.empty()) return 0;
  // Works on a copy because nth_element reorders, and slowest_second_fps needs the frames in the
  // order they ran. With an even count the longer of the two middle times is taken.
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
  // Too short for a one-second window, so the plain average stands in.
  if (total < 1.0) return static_cast<double>(frame_seconds.size() - begin) / total;
  // The fewest frames a window of consecutive frames lasting at least 1 s holds, per second.
  double worst = 1e9, window = 0;
  size_t first = begin;
  for (size_t i = begin; i < frame_seconds.size(); ++i) {
    // Each frame joins the window at its end, then frames leave at the front while at least 1 s
    // remains. For 0.5, 0.5, 0.25, 0.25, 0.25, 0.25 the first full window holds 2 frames in 1 s
    // and the last holds 4, so the result is 2. The total is at least 1 s here, so some window
    // always fills and the starting 1e9 is never returned.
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
  // Made before the renderer, which draws through it, and so destroyed after it.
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
  // Takes the size from the window itself, which may differ in pixels from the one asked for.
  renderer.render(scene, window->width(), window->height(), real_time());
  if (!window->save_png(path)) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace busline
