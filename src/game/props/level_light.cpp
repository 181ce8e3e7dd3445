/*
 * Each update compares the sky now up with the dusk one and touches the sun only when the answer
 * differs from applied_. Entering dusk saves the sun's colour, intensity and rotation, then
 * overwrites them. Leaving dusk or being disabled goes through give_sun_back(), which restores
 * them once.
 */
#include "game/props/level_light.h"

#include "engine/game_object.h"
#include "engine/scene.h"

namespace busline {

void LevelLight::update() {
  SkyMaterial* sky = scene().skybox();
  if (sky && sky == day.get() && dusk.get()) scene().set_skybox(dusk.get());
  const bool at_dusk = dusk.get() && scene().skybox() == dusk.get();
  if (at_dusk == applied_) return;
  if (!at_dusk) {
    give_sun_back();
    return;
  }
  GameObject* s = sun.get();
  Light* light = s ? s->get_component<Light>() : nullptr;
  // applied_ is still false here, so a missing sun or light is looked for again on the next
  // update.
  if (!light) return;
  kept_color_ = light->color;
  kept_intensity_ = light->intensity;
  kept_rotation_ = s->rotation();
  light->color = sun_color;
  light->intensity = sun_intensity;
  s->set_rotation(Quat::euler({sun_pitch, sun_yaw, 0}));
  applied_ = true;
}

void LevelLight::on_disable() {
  // Leaving the level (another one is set up) takes its dusk with it.
  if (applied_ && dusk.get() && scene().skybox() == dusk.get() && day.get()) scene().set_skybox(day.get());
  give_sun_back();
}

void LevelLight::give_sun_back() {
  if (!applied_) return;
  applied_ = false;
  GameObject* s = sun.get();
  Light* light = s ? s->get_component<Light>() : nullptr;
  if (!light) return;
  light->color = kept_color_;
  light->intensity = kept_intensity_;
  s->set_rotation(kept_rotation_);
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT_AS(LevelLight, "level_light") {
  t.field("day", &LevelLight::day);
  t.field("dusk", &LevelLight::dusk);
  t.field("sun", &LevelLight::sun);
  t.field("sun_color", &LevelLight::sun_color);
  t.field("sun_intensity", &LevelLight::sun_intensity);
  t.field("sun_pitch", &LevelLight::sun_pitch);
  t.field("sun_yaw", &LevelLight::sun_yaw);
}
