#include "engine/render_components.h"

#include "engine/scene.h"

namespace busline {

MeshKind MeshRenderer::kind() const {
  if (mesh == "cylinder") return MeshKind::cylinder;
  if (mesh == "wedge") return MeshKind::wedge;
  if (mesh == "plane") return MeshKind::plane;
  if (mesh == "capsule") return MeshKind::capsule;
  if (mesh == "sphere") return MeshKind::sphere;
  return MeshKind::box;
}

void Camera::on_enable() { shown_stamp = scene().next_camera_stamp(); }

void SkyMaterial::awake() {
  if (initial) scene().set_skybox(this);
}

}  // namespace busline
