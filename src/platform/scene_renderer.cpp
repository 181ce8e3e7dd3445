#include "platform/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/game_object.h"
#include "engine/i18n.h"
#include "engine/physics.h"
#include "engine/render_components.h"
#include "engine/render_poses.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "platform/canvas_plan.h"
#include "platform/drawn_ad_service.h"
#include "platform/render_plan.h"
#include "platform/text_atlas.h"

namespace busline {

void apply_quality_override(QualityPreset& q, const char* name) {
  if (!name) return;
  const std::string n = name;
  if (n == "medium") {
    q.shadow_map_size = 1024;
    q.shadow_extent = 40;
    q.fxaa = true;
  } else if (n == "high") {
    q.shadow_map_size = 2048;
    q.shadow_extent = 60;
    q.msaa_samples = 4;
  }
}

namespace {

// Trigger volumes green, solid colliders orange: see-through, unshaded by shadows.
constexpr Rgba kTriggerVolume{0.15f, 0.95f, 0.3f, 0.35f};
constexpr Rgba kSolidVolume{1.0f, 0.55f, 0.1f, 0.35f};

/// The shape of collider `c` on object `o` drawn where the physics world has it, at `p`, `q`.
MeshInstance volume_of(const Collider& c, const GameObject& o, Vec3 p, Quat q) {
  const Vec3 scale = o.lossy_scale();
  auto scaled = [&scale](Vec3 v) { return Vec3{v.x * scale.x, v.y * scale.y, v.z * scale.z}; };
  MeshInstance mi;
  mi.color = c.isTrigger ? kTriggerVolume : kSolidVolume;
  mi.emissive = 1;
  mi.cast_shadow = false;
  Vec3 size{1, 1, 1};
  switch (c.shape()) {
    case Collider::Shape::box:
      mi.kind = MeshKind::box;
      size = static_cast<const BoxCollider&>(c).size;
      break;
    case Collider::Shape::sphere: {
      mi.kind = MeshKind::sphere;
      const float d = 2 * static_cast<const SphereCollider&>(c).radius;
      size = {d, d, d};
      break;
    }
    case Collider::Shape::capsule: {
      // The capsule mesh is 1 across and 2 end to end.
      const auto& capsule = static_cast<const CapsuleCollider&>(c);
      mi.kind = MeshKind::capsule;
      size = {2 * capsule.radius, capsule.height / 2, 2 * capsule.radius};
      break;
    }
  }
  compose_world(p + q.rotate(scaled(c.center)), q, scaled(size), mi.world);
  return mi;
}

Rgba rgba(Color c) { return {c.r, c.g, c.b, c.a}; }
Rgba scaled(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
CanvasRect canvas_rect(Rect r) { return {r.x, r.y, r.w, r.h}; }

constexpr size_t kMaxMirrors = 2;           ///< mirrors drawn in a frame (each draws the scene again)
constexpr float kDayClouds = 0.45f;         ///< share of a day sky under cloud
constexpr float kDuskWindowGlow = 0.75f;   ///< how bright lit windows shine under a dusk sky
constexpr double kCloudDrift = 0.004;       ///< tiles of the cloud pattern a second
constexpr float kFocusRingGap = 6;          ///< reference px between a focused button and its ring
constexpr float kFocusRingWidth = 4;        ///< reference px
constexpr Rgba kFocusRingColor{1.0f, 0.85f, 0.2f, 1};
constexpr float kButtonCorner = 12;        ///< reference px, buttons without an Image of their own
constexpr float kButtonTextMargin = 6;     ///< reference px a fitted label keeps from its button's sides
constexpr float kPressedShade = 0.7f;      ///< colour factor while a button shows its press

/// A button that cannot be pressed: its colour washed towards grey and half transparent.
Rgba greyed(Color c) {
  float g = (c.r + c.g + c.b) / 3;
  return {0.5f * g + 0.25f, 0.5f * g + 0.25f, 0.5f * g + 0.25f, c.a * 0.6f};
}

HAlign h_align(const std::string& a) {
  if (a == "left") return HAlign::left;
  if (a == "right") return HAlign::right;
  return HAlign::centre;
}

/// The sky's colours, clouds and stars, the ambient light and the scene's own fog; without a
/// sky, a plain grey ambient and no fog.
void set_sky(const SkyMaterial* sky, double now, FrameDrawList& f) {
  if (sky) {
    f.sky.top = rgba(sky->top);
    f.sky.horizon = rgba(sky->horizon);
    // Below the horizon the sky shows only through gaps in the ground; a darker horizon reads as distance.
    f.sky.ground = scaled(sky->horizon, 0.55f);
    f.sky.stars = sky->stars ? 1.0f : 0.0f;
    // A starry sky is a night sky; at dusk the windows are lit, though less bright against the sky.
    f.window_glow = sky->stars ? 1.0f : sky->lamps ? kDuskWindowGlow : 0.0f;
    // Fair-weather clouds by day, drifting slowly with real time (a paused game still has wind).
    f.sky.clouds = sky->stars ? 0.0f : kDayClouds;
    // (Whole tiles of the pattern wrap away unseen.)
    f.sky.cloud_drift = {static_cast<float>(std::fmod(now * kCloudDrift, 1.0)), 0,
                         static_cast<float>(std::fmod(now * kCloudDrift * 0.4, 1.0))};
    f.ambient = rgba(sky->ambient);
    f.fog.enabled = sky->fog_end > sky->fog_start;
    f.fog.color = rgba(sky->fog);
    f.fog.start = sky->fog_start;
    f.fog.end = sky->fog_end;
  } else {
    f.sky = Sky{};
    f.fog.enabled = false;
    f.ambient = Rgba{0.35f, 0.35f, 0.4f, 1};
  }
}

}  // namespace

SceneRenderer::SceneRenderer(GlRenderer* renderer, TextAtlas* text, DrawnAdService* ads)
    : renderer_(renderer), text_(text), ads_(ads) {}

FrameDrawList SceneRenderer::build(const Scene& scene, int width, int height, double now) const {
  FrameDrawList f;
  build_into(scene, width, height, now, f);
  return f;
}

void SceneRenderer::build_into(const Scene& scene, int width, int height, double now, FrameDrawList& f) const {
  f.meshes.clear();
  f.spots.clear();
  f.canvas.clear();

  // The camera that draws: of the shown ones, the most recently shown.
  const Camera* camera = nullptr;
  const Light* sun = nullptr;
  struct SpotCandidate {
    const Light* light;
    float distance;
  };
  std::vector<SpotCandidate> spots;
  std::vector<const Mirror*> mirrors;
  for (const auto& holder : scene.objects()) {
    const GameObject& o = *holder;
    if (!o.active_in_hierarchy()) continue;
    for (const auto& comp : o.components()) {
      if (comp->destroyed() || !comp->enabled()) continue;
      if (auto* m = dynamic_cast<const MeshRenderer*>(comp.get())) {
        MeshInstance mi;
        mi.kind = m->kind();
        mi.color = rgba(m->color);
        mi.emissive = m->emissive;
        mi.see_through = m->see_through;
        mi.cast_shadow = m->cast_shadow;
        Vec3 p = o.position();
        Quat q = o.rotation();
        if (poses) poses->apply(o, p, q);
        compose_world(p, q, o.lossy_scale(), mi.world);
        f.meshes.push_back(mi);
      } else if (auto* v = dynamic_cast<const Collider*>(comp.get()); v && show_volumes) {
        Vec3 p = o.position();
        Quat q = o.rotation();
        if (poses) poses->apply(o, p, q);
        f.meshes.push_back(volume_of(*v, o, p, q));
      } else if (auto* mr = dynamic_cast<const Mirror*>(comp.get())) {
        mirrors.push_back(mr);
      } else if (auto* c = dynamic_cast<const Camera*>(comp.get())) {
        if (!camera || c->shown_stamp > camera->shown_stamp) camera = c;
      } else if (auto* l = dynamic_cast<const Light*>(comp.get())) {
        if (l->kind == "directional") {
          if (!sun) sun = l;  // one sun: the first in scene order
        } else {
          spots.push_back({l, 0});
        }
      }
    }
  }

  if (camera) {
    const GameObject& co = camera->game_object();
    f.camera.position = co.position();
    f.camera.rotation = co.rotation();
    if (poses) poses->apply(co, f.camera.position, f.camera.rotation);
    f.camera.fov_y_deg = camera->fov;
    f.camera.near_clip = camera->near_clip;
    f.camera.far_clip = camera->far_clip;
  }

  // Mirrors near the camera (the driver's) show what lies behind them.
  f.mirrors.clear();
  for (const Mirror* m : mirrors) {
    if (f.mirrors.size() >= kMaxMirrors) break;
    const GameObject& o = m->game_object();
    Vec3 p = o.position();
    Quat q = o.rotation();
    if (poses) poses->apply(o, p, q);
    if (distance(p, f.camera.position) > m->reach) continue;
    // The glass is a plane mesh: 1 × 1 on its x and z, facing its +y.
    const Vec3 s = o.lossy_scale();
    std::array<Vec3, 4> corners;
    for (int k = 0; k < 4; ++k)
      corners[static_cast<size_t>(k)] =
          p + q.rotate(Vec3{(k & 1 ? 0.5f : -0.5f) * s.x, 0, (k & 2 ? 0.5f : -0.5f) * s.z});
    MirrorView view;
    const float aspect = static_cast<float>(std::max(width, 1)) / static_cast<float>(std::max(height, 1));
    if (mirror_view(f.camera, aspect, corners, q.rotate(Vec3{0, 1, 0}), m->fov, view)) f.mirrors.push_back(view);
  }

  f.sun.enabled = sun != nullptr;
  if (sun) {
    f.sun.direction = sun->game_object().forward();
    f.sun.color = rgba(sun->color);
    f.sun.intensity = sun->intensity;
  }
  // Only the nearest lamps fit the renderer's budget.
  for (auto& s : spots) s.distance = distance(s.light->game_object().position(), f.camera.position);
  std::sort(spots.begin(), spots.end(), [](auto& a, auto& b) { return a.distance < b.distance; });
  const size_t light_budget = static_cast<size_t>(std::clamp(quality.max_lights, 0, kMaxSpotLights));
  for (size_t i = 0; i < spots.size() && i < light_budget; ++i) {
    const Light& l = *spots[i].light;
    SpotLight s;
    s.position = l.game_object().position();
    Quat q = l.game_object().rotation();
    if (poses) poses->apply(l.game_object(), s.position, q);
    s.direction = q.rotate({0, 0, 1});
    s.color = rgba(l.color);
    s.intensity = l.intensity;
    s.range = l.range;
    s.angle_deg = l.kind == "point" ? 360 : l.angle;
    f.spots.push_back(s);
  }

  set_sky(scene.skybox(), now, f);
  f.shadows.enabled = f.sun.enabled && quality.shadows;
  if (quality.draw_distance > 0) {
    // Nothing is drawn past the fog's end, so a nearer fog is what shortens the view; without a
    // fog of its own the scene fades into its horizon colour.
    const float far = quality.draw_distance;
    if (!f.fog.enabled) {
      f.fog.enabled = true;
      f.fog.color = f.sky.horizon;
      f.fog.start = far * 0.6f;
      f.fog.end = far;
    } else if (f.fog.end > far) {
      f.fog.end = far;
      f.fog.start = std::min(f.fog.start, far * 0.6f);
    }
    f.camera.far_clip = std::min(f.camera.far_clip, far);
  }
  f.shadows.plane_y = shadow_plane_y;
  f.shadows.map_size = quality.shadow_map_size;
  f.shadows.map_extent = quality.shadow_extent;
  f.msaa_samples = quality.msaa_samples;
  f.fxaa = quality.fxaa;
  f.render_scale = render_scale;
  f.smooth_small_scene = smooth_small_scene;

  build_canvas(scene, width, height, now, f);
  if (ads_) ads_->append_canvas(f, static_cast<float>(width), static_cast<float>(height), now);
}

void SceneRenderer::build_canvas(const Scene& scene, int width, int height, double now, FrameDrawList& f) const {
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  for (GameObject* o : ui_draw_order(scene)) {
    Rect r = ui_rect(*o, w, h);
    float s = ui_scale(*o, w, h);
    const Image* img = o->get_component<Image>();
    const Button* button = o->get_component<Button>();
    const Text* text = o->get_component<Text>();
    if (button && button->enabled()) {
      // The button's own colour stands for its graphic.
      CanvasFill fill;
      fill.rect = canvas_rect(r);
      fill.corner_radius = (img ? img->corner_radius : kButtonCorner) * s;
      if (!button->interactable)
        fill.color = greyed(button->color);
      else if (button->pressed_until > now)
        fill.color = scaled(button->color, kPressedShade);
      else
        fill.color = rgba(button->color);
      fill.border_width = std::max(1.0f, 2 * s);
      fill.border_color = scaled(button->color, 0.6f);
      fill.border_color.a = fill.color.a;
      f.add_fill(fill);
      if (button->focused) {
        // Keyboard and gamepad players see where Enter / A will press: a ring just outside.
        CanvasFill ring;
        const float grow = kFocusRingGap * s;
        ring.rect = canvas_rect(Rect{r.x - grow, r.y - grow, r.w + 2 * grow, r.h + 2 * grow});
        ring.corner_radius = fill.corner_radius + grow;
        ring.color = Rgba{0, 0, 0, 0};
        ring.border_width = std::max(2.0f, kFocusRingWidth * s);
        ring.border_color = kFocusRingColor;
        f.add_fill(ring);
      }
    } else if (img && img->enabled() && img->color.a > 0) {
      CanvasFill fill;
      fill.rect = canvas_rect(r);
      fill.color = rgba(img->color);
      fill.corner_radius = img->corner_radius * s;
      f.add_fill(fill);
    }
    if (text && text->enabled() && !text->text.empty() && text->color.a > 0) f.add_text(canvas_text(*text, text->text, r, s, text_));
  }
}

CanvasText canvas_text(const Text& text, const std::string& shown, const Rect& r, float s, const TextAtlas* atlas) {
  CanvasText t;
  // The scene and the code hold the English text; the player reads it in their language.
  t.text = tr(shown);
  t.rect = canvas_rect(r);
  t.px = text.font_size * s;
  t.color = rgba(text.color);
  t.h_align = h_align(text.align);
  t.bold = text.bold;
  if (atlas) {
    // A text longer than its box (in some language) shrinks, then wraps, never spilling out; a
    // button's centred label also keeps clear of the button's rounded sides.
    const GameObject& o = text.game_object();
    const bool on_button = o.get_component<Button>() || (o.parent() && o.parent()->get_component<Button>());
    if (on_button && t.h_align == HAlign::centre) {
      const float margin = std::min(kButtonTextMargin * s, r.w * 0.25f);
      t.rect.x += margin;
      t.rect.w -= 2 * margin;
    }
    const TextFit fit = fit_text(*atlas, t.text, t.px, text.bold ? FontFace::bold : FontFace::regular, t.rect.w, r.h);
    t.px = fit.px;
    t.wrap = fit.wrap;
  }
  return t;
}

void SceneRenderer::render(const Scene& scene, int width, int height, double now) {
  build_into(scene, width, height, now, list_);
  if (renderer_) renderer_->render(list_, width, height);
}

}  // namespace busline
