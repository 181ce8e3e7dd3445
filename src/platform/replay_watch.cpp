#include "platform/replay_watch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/engine_current.h"
#include "engine/i18n.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/prefs_store.h"
#include "engine/render_components.h"
#include "platform/chase_camera.h"
#include "platform/sdl_window.h"

namespace busline {

namespace {
constexpr double kEndHoldSeconds = 3;    ///< the last frame stays this long before the game comes back
constexpr float kOrbitDistance = 18;     ///< m from the bus
constexpr float kOrbitTurn = 1.5f;       ///< radians a second the arrows turn the orbit
constexpr float kOrbitDrift = 0.15f;     ///< radians a second it turns by itself

/// The camera that draws: of the shown ones, the one shown last.
Camera* drawing_camera(const Scene& scene) {
  Camera* best = nullptr;
  scene.for_each_component<Camera>([&](Camera* c) {
    if (c->is_active_and_enabled() && (!best || c->shown_stamp > best->shown_stamp)) best = c;
  });
  return best;
}
}  // namespace

ReplayWatch::ReplayWatch(WatchPlan plan, EngineServices services, std::filesystem::path scene_dir,
                         std::vector<std::string> catalogue)
    : plan_(std::move(plan)), services_(std::move(services)), scene_dir_(std::move(scene_dir)),
      catalogue_(std::move(catalogue)) {
  draw_ = services_.render;
  // The engine draws only the last recorded frame of each display frame (2x and 4x run several).
  services_.render = [this](Scene&) { if (drawing_) draw(); };
  restart();
}

ReplayWatch::~ReplayWatch() {
  player_.reset();
  engine_.reset();
  store_.reset();
  std::error_code ec;
  if (!scratch_.empty()) std::filesystem::remove_all(scratch_, ec);
  if (plan_.restore) plan_.restore();
}

void ReplayWatch::restart() {
  player_.reset();
  engine_.reset();
  store_.reset();
  std::error_code ec;
  if (!scratch_.empty()) std::filesystem::remove_all(scratch_, ec);
  // The replay plays on a save of its own: the player's is never touched.
  std::string dir = (std::filesystem::temp_directory_path(ec) / "busline-watch-XXXXXX").string();
  scratch_ = mkdtemp(dir.data()) ? std::filesystem::path(dir) : std::filesystem::path();
  store_ = std::make_unique<PrefsStore>((scratch_.empty() ? std::filesystem::path("/nonexistent") : scratch_) / "prefs.txt");
  EngineServices s = services_;
  s.prefs = store_.get();
  engine_ = std::make_unique<Engine>(s, scene_dir_, catalogue_);
  player_ = std::make_unique<ReplayPlayer>(*engine_, plan_.replay, plan_.hooks);
  player_->recorded_view = false;  // the viewer picks the camera
  error_.clear();
  if (!player_->begin(*store_, &error_)) log_error("replay: " + error_);
  owed_ = 0;
  ended_for_ = 0;
}

void ReplayWatch::draw() {
  Scene& scene = engine_->scene();
  if (orbit_) {
    // The free orbit: around the bus as it is drawn, the arrows turning it.
    Camera* cam = drawing_camera(scene);
    const Vehicle* bus = replay_vehicle(scene);
    if (cam && bus) {
      const RenderPoses& poses = engine_->render_poses();
      const Vec3 at = poses.pose_of(bus->game_object()).position + Vec3{0, 1.5f, 0};
      const Vec3 from = at + Vec3{std::sin(orbit_yaw_) * std::cos(orbit_pitch_), std::sin(orbit_pitch_),
                                  std::cos(orbit_yaw_) * std::cos(orbit_pitch_)} * kOrbitDistance;
      engine_->render_poses().set_override(cam->game_object(), {from, Quat::look_rotation(at - from)});
    }
  }
  if (draw_) draw_(scene);
}

bool ReplayWatch::frame(double real_seconds, const WindowInput& in) {
  const std::string& key = in.named_key_pressed;
  if (in.pressed(Key::escape)) return false;
  if (key == "p" || key == "space") paused_ = !paused_;
  if (key == "1") speed_ = 1;
  if (key == "2") speed_ = 2;
  if (key == "4") speed_ = 4;
  if (key == "r") {
    restart();
    paused_ = false;
  }
  if (key == "o") orbit_ = !orbit_;
  if (key == "c") {
    orbit_ = false;
    engine_->scene().for_each_component<ChaseCamera>([](ChaseCamera* c) {
      if (c->switchable) c->next_view();
    });
  }
  if (orbit_) {
    const float dt = static_cast<float>(real_seconds);
    const float turn = static_cast<float>(in.held(Key::right)) - static_cast<float>(in.held(Key::left));
    const float tilt = static_cast<float>(in.held(Key::up)) - static_cast<float>(in.held(Key::down));
    orbit_yaw_ += (turn * kOrbitTurn + (paused_ ? 0 : kOrbitDrift)) * dt;
    orbit_pitch_ = std::clamp(orbit_pitch_ + tilt * kOrbitTurn * 0.5f * dt, 0.05f, 1.4f);
  }
  if (!error_.empty()) return false;
  make_engine_current(*engine_);
  if (player_->done()) {
    ended_for_ += real_seconds;
    drawing_ = true;
    draw();
    drawing_ = false;
    return ended_for_ < kEndHoldSeconds;
  }
  if (paused_) {
    draw();
    return true;
  }
  // As many recorded frames as the display's time at this speed has reached; only the last is drawn.
  owed_ += real_seconds * speed_;
  const size_t first = player_->frame_index(), left = player_->frame_count() - first;
  size_t n = 0;
  double sum = 0;
  while (n < left && n < 32 && sum + player_->frame_seconds(first + n) <= owed_ + 1e-9) sum += player_->frame_seconds(first + n++);
  owed_ = n == 32 ? 0 : owed_ - sum;  // far behind (a slow machine at 4x): the debt is dropped
  for (size_t i = 0; i < n; ++i) {
    drawing_ = i + 1 == n;
    player_->step();
  }
  drawing_ = false;
  if (n == 0) draw();
  return true;
}

std::string ReplayWatch::status() const {
  if (!error_.empty()) return trf("Replay refused: {why}", {{"why", error_}});
  char speed[16];
  std::snprintf(speed, sizeof speed, "%gx", speed_);
  const double at = player_ ? static_cast<double>(player_->frame_index()) / std::max<size_t>(1, player_->frame_count()) : 0;
  return tr("REPLAY") + " " + (paused_ ? tr("PAUSED") : std::string(speed)) + "  " +
         std::to_string(static_cast<int>(at * 100)) + "%   " +
         trf("P pause  {speeds} speed  R restart  C camera  O orbit  Esc back", {{"speeds", "1 2 4"}});
}

}  // namespace busline
