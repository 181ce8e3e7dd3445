#include "game/props/night_only.h"

#include "engine/game_object.h"
#include "engine/render_components.h"
#include "engine/scene.h"
#include "engine/type_builder.h"

namespace busline {

void NightOnly::start() { apply(true); }

void NightOnly::update() { apply(false); }

void NightOnly::apply(bool always) {
  // A starry skybox is the game's night sky, a dusk sky lights the lamps too; the day and night
  // buttons swap the skybox. There
  // are hundreds of lamp pools, so each frame costs them a number compared, nothing more.
  const unsigned version = scene().skybox_version();
  if (!always && version == sky_version_) return;
  sky_version_ = version;
  const SkyMaterial* sky = scene().skybox();
  const bool night = sky && sky->lamps_lit();
  if (!always && night == night_) return;
  night_ = night;
  for (const auto& c : game_object().components())
    if (auto* m = dynamic_cast<MeshRenderer*>(c.get()); m && m->enabled() != night_) m->set_enabled(night_);
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT(NightOnly) {}
