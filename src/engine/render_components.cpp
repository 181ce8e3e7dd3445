/*
 * Unknown mesh names fall back to box, each enable restamps a camera, and an initial sky becomes
 * the skybox on awake.
 */
#include "engine/render_components.h"

#include "engine/scene.h"

namespace busline {

MeshKind MeshRenderer::kind() const {
  for (int k = 0; k < kMeshKindCount; ++k)
    if (mesh == kMeshNames[k]) return static_cast<MeshKind>(k);
  return MeshKind::box;
}

void Camera::on_enable() { shown_stamp = scene().next_camera_stamp(); }

void SkyMaterial::awake() {
  if (initial) scene().set_skybox(this);
}

}  // namespace busline
