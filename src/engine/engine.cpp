/*
 * Runs the game loop: one engine owns the current scene, the time and the input, and each call of
 * frame() carries them through starts, input, fixed steps, updates, drawing and cleanup in a set
 * order. Scenes are swapped through build(), either at once by the load and build calls or at the
 * end of a frame for a request made by game code. The free functions at the end reach the engine
 * through a single process-wide pointer, so an engine must exist before most of them are called.
 */
#include "engine/engine.h"
#include "engine/engine_current.h"

#include <cassert>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/log.h"
#include "engine/physics.h"
#include "engine/prefs_store.h"
#include "engine/render_components.h"
#include "engine/scene_loader.h"
#include "engine/settings.h"
#include "engine/ui.h"
#include "engine/ui_focus.h"

namespace busline {

namespace {
// Not owned: set by the newest engine or by make_engine_current, and cleared when the engine it
// points to is destroyed.
Engine* g_current = nullptr;
// Absorbs rounding in summed times: with a step of 0.02, an accumulator of 0.019999999999 still
// earns its step.
constexpr double kStepEpsilon = 1e-9;  ///< seconds
}  // namespace

SequenceClock& sequence_clock() {
  static SequenceClock clock;
  return clock;
}

// Starts with an empty scene so that scene_ can be dereferenced before the first load, and resets
// the shared sequence clock so no time carries over from an earlier engine.
Engine::Engine(EngineServices services, std::filesystem::path scene_dir, std::vector<std::string> catalogue)
    : services_(std::move(services)), scene_dir_(std::move(scene_dir)), catalogue_(std::move(catalogue)) {
  scene_ = std::make_unique<Scene>("");
  g_current = this;
  sequence_clock() = {};
}

// The scene goes while this engine is still in place, so code run by its destruction can still use
// Engine::current() if this engine is the current one. The pointer is cleared only if no other
// engine has taken over.
Engine::~Engine() {
  scene_.reset();
  if (g_current == this) g_current = nullptr;
}

Engine& Engine::current() {
  assert(g_current);
  return *g_current;
}

bool Engine::has_current() { return g_current != nullptr; }

void make_engine_current(Engine& engine) { g_current = &engine; }

const std::string& Engine::scene_name() const { return scene_->name(); }

int Engine::catalogue_index(std::string_view name) const {
  for (size_t i = 0; i < catalogue_.size(); ++i)
    if (catalogue_[i] == name) return static_cast<int>(i);
  return -1;
}

std::filesystem::path Engine::scene_file(std::string_view name) const {
  return scene_dir_ / (std::string(name) + ".json");
}

// The new scene is loaded completely before the old one is touched, so a refused file leaves the
// running scene in place and its messages in load_errors_. Starts are not run here; that is left
// to the caller or the next frame.
bool Engine::build(std::string_view name, std::optional<std::string_view> text, int index) {
  SceneLoadResult r = text ? SceneLoader::load_text(std::string(name) + ".json", *text, std::string(name))
                           : SceneLoader::load_file(scene_file(name).string(), std::string(name));
  if (!r.scene) {
    load_errors_ = r.errors;
    any_load_failed_ = true;
    log_error("scene \"" + std::string(name) + "\" refused:");
    for (auto& e : r.errors) log_error("  " + e);
    return false;
  }
  load_errors_.clear();
  // The old scene goes first: its objects are discarded before the new ones wake.
  scene_.reset();
  scene_ = std::move(r.scene);
  scene_index_ = index;
  // Poses kept for the old scene's objects must not be blended into the new scene.
  render_poses_.clear();
  if (services_.make_physics) scene_->set_physics(services_.make_physics(*scene_));
#if defined(__GLIBC__)
  // The scene file's parse tree and the old scene were freed among the new scene's objects; give
  // those pages back instead of keeping them resident for the rest of the run.
  malloc_trim(0);
#endif
  return true;
}

bool Engine::load_now(std::string_view name) {
  if (!build(name, std::nullopt, catalogue_index(name))) return false;
  if (tap_) tap_->scene_built(true);
  scene_->run_pending_starts();
  return true;
}

// Unlike load_now, leaves the pending starts to the next frame() and tells the tap so with false.
bool Engine::build_now(std::string_view name) {
  if (!build(name, std::nullopt, catalogue_index(name))) return false;
  if (tap_) tap_->scene_built(false);
  return true;
}

bool Engine::load_text(std::string_view label, std::string_view json) {
  if (!build(label, json, catalogue_index(label))) return false;
  if (tap_) tap_->scene_built(true);
  scene_->run_pending_starts();
  return true;
}

// Only notes the name, so a script can ask for a load without destroying the scene it is running
// in. A later request before the load replaces an earlier one.
void Engine::request_load(std::string_view name) { pending_load_ = std::string(name); }

void Engine::request_reload(int catalogue_index) {
  if (catalogue_index < 0 || catalogue_index >= static_cast<int>(catalogue_.size())) {
    log_error("no scene at position " + std::to_string(catalogue_index));
    return;
  }
  pending_load_ = catalogue_[static_cast<size_t>(catalogue_index)];
}

void Engine::deliver_pointer() {
  auto press_at = [this](float x, float y, float reach) {
    // The mouse is tested with a reach of 0, a finger with input_.touch_reach.
    UiHit hit = ui_touch_test(*scene_, x, y, static_cast<float>(input_.screen_width),
                              static_cast<float>(input_.screen_height), reach);
    if (hit.button) hit.button->press();
  };
  bool pointed = input_.pointer_pressed;
  if (input_.pointer_pressed) press_at(input_.pointer_x, input_.pointer_y, 0);
  for (auto& t : input_.touches)
    if (t.phase == TouchPoint::began) {
      pointed = true;
      press_at(t.x, t.y, input_.touch_reach);
    }
  const float w = static_cast<float>(input_.screen_width), h = static_cast<float>(input_.screen_height);
  // The keys take the bus back (a stop lets it go, a panel closes): the ring a held moment left on
  // a HUD button goes with it, as the arrows drive now and Enter presses nothing.
  const bool keys_drive_now = keys_drive(*scene_);
  // Acts only on the change to driving, not on every frame of it; keys_drove_ remembers the last
  // frame's answer.
  if (keys_drive_now && !keys_drove_) {
    clear_focus(*scene_);
    input_.navigating = false;
  }
  keys_drove_ = keys_drive_now;
  if (pointed) {
    clear_focus(*scene_);
    input_.navigating = false;
  }
  // Handled after the pointer, so a navigation key in the same frame as a click turns navigating
  // back on.
  for (NavAction a : input_.nav) {
    navigate(*scene_, a, w, h);
    input_.navigating = true;
  }
  if (input_.navigating) keep_focus_shown(*scene_, w, h);
}

void Engine::frame(double real_seconds) {
  if (tap_) tap_->frame_begin(real_seconds);
  press_phase_ = -1;
  time_.unscaled_delta = real_seconds;
  // At a time scale of 0 no game time passes and no new fixed steps fall due, but update, drawing
  // and real time go on.
  time_.delta_time = real_seconds * time_.time_scale;
  time_.real_time += real_seconds;
  time_.time += time_.delta_time;
  ++time_.frame;
  SequenceClock& clock = sequence_clock();
  clock.game_time = time_.time;
  clock.real_time = time_.real_time;
  clock.frame = time_.frame;

  scene_->run_pending_starts();
  press_phase_ = 1;
  deliver_pointer();
  press_phase_ = -1;
  if (tap_) tap_->after_pointer();
  press_phase_ = 2;
  if (on_input) on_input();
  press_phase_ = -1;
  if (tap_) tap_->after_input();

  // Drawing only: the poses are read, never written, so logic runs the same without them.
  const bool blend = interpolating();
  if (blend) render_poses_.begin_frame(*scene_);
  time_.fixed_accumulator += time_.delta_time;
  steps_this_frame_ = 0;
  // A frame of 0.05 s with a step of 0.02 runs two steps and keeps 0.01, which after_steps
  // receives as 0.5 of a step.
  while (time_.fixed_accumulator + kStepEpsilon >= time_.fixed_delta) {
    time_.fixed_accumulator -= time_.fixed_delta;
    ++steps_this_frame_;
    if (blend) render_poses_.before_step();
    // Emptied for each step, so a contact is not delivered again by the next one.
    contacts_.clear();
    if (PhysicsWorld* world = scene_->physics()) world->step(time_.fixed_delta, contacts_);
    scene_->fixed_update();
    for (auto& c : contacts_) {
      GameObject* a = c.a.get();
      GameObject* b = c.b.get();
      // fixed_update has run since the contact was recorded, so either object may be gone.
      if (a && b) scene_->deliver_trigger(*a, *b, static_cast<TriggerPhase>(c.phase));
    }
  }
  // The epsilon can let a step run slightly early and leave a tiny negative rest, which would make
  // the blend share negative.
  if (time_.fixed_accumulator < 0) time_.fixed_accumulator = 0;
  if (blend) render_poses_.after_steps(static_cast<float>(time_.fixed_accumulator / time_.fixed_delta));

  scene_->update();
  scene_->run_scheduled();
  scene_->late_update();
  if (services_.render) services_.render(*scene_);
  if (tap_) tap_->frame_end();

  scene_->end_of_frame();
  if (services_.prefs) services_.prefs->end_of_frame(time_.real_time);
  // A settings change whose save failed is tried again like pending progress.
  if (SettingsStore* settings = settings_store()) settings->end_of_frame(time_.real_time);
  // Last, when none of the scene's own call-ins are still running. With defer_loads set, the
  // request waits until run_pending_load is called.
  if (!defer_loads) run_pending_load();
  // Whatever happens until the next frame (a script's steps) comes from outside the game.
  press_phase_ = 0;
}

void Engine::run_pending_load() {
  if (!pending_load_) return;
  // Taken out before build, so a refused scene is not tried again every frame and a request made
  // during the build survives.
  std::string name = std::move(*pending_load_);
  pending_load_.reset();
  if (build(name, std::nullopt, catalogue_index(name)) && tap_) tap_->scene_built(false);
}

void Engine::run_for(double game_seconds) {
  // Counts game time: at a time scale of 0.5, one game second takes two real seconds of frames.
  double end = time_.time + game_seconds - kStepEpsilon;
  while (time_.time < end && !quit_requested_) frame();
}

void load_scene(std::string_view name) { Engine::current().request_load(name); }
void reload_scene(int catalogue_index) { Engine::current().request_reload(catalogue_index); }
int current_scene_index() { return Engine::current().scene_index(); }
void quit_game() { Engine::current().request_quit(); }
// This and the next two dereference the service, so it must have been supplied; audio() may return
// null instead.
PrefsStore& prefs() { return *Engine::current().services().prefs; }
AdService& ads() { return *Engine::current().services().ads; }
UrlOpener& urls() { return *Engine::current().services().urls; }
AudioBackend* audio() { return Engine::has_current() ? Engine::current().services().audio : nullptr; }
double delta_time() { return Engine::current().time().delta_time; }
double game_time() { return Engine::current().time().time; }
double real_time() { return Engine::has_current() ? Engine::current().time().real_time : 0; }
// Negative scales become 0, so game time never runs backwards.
void set_time_scale(double scale) { Engine::current().time().time_scale = scale < 0 ? 0 : scale; }
double time_scale() { return Engine::current().time().time_scale; }
const InputState& input() { return Engine::current().input(); }

}  // namespace busline
