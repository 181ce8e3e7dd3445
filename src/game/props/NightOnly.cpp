#include "game/props/NightOnly.h"

#include "engine/game_object.h"
#include "engine/render_components.h"
#include "engine/scene.h"

namespace busline {

void NightOnly::start() { apply(); }

void NightOnly::update() { apply(); }

void NightOnly::apply() {
  // A starry skybox is the game's night sky; the day and night buttons swap the skybox.
  const SkyMaterial* sky = scene().skybox();
  night_ = sky && sky->stars;
  for (const auto& c : game_object().components())
    if (auto* m = dynamic_cast<MeshRenderer*>(c.get()); m && m->enabled() != night_) m->set_enabled(night_);
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT(NightOnly) {}
