/*
 * Fills the canvas part of a frame's draw list, compares two lists and builds world matrices. The
 * add methods append items, so call order becomes drawing order. same_picture runs from the cheap
 * frame-wide settings to the lists and stops at the first difference, leaning on the small same_
 * helpers for each kind of struct.
 */
#include "platform/draw_list.h"

#include <cstring>
#include <utility>

namespace busline {

void FrameDrawList::add_fill(const CanvasFill& f, CanvasRect clip) {
  CanvasItem item;
  item.kind = CanvasItem::Kind::fill;
  item.fill = f;
  item.clip = clip;
  canvas.push_back(std::move(item));
}

void FrameDrawList::add_text(CanvasText t, CanvasRect clip) {
  CanvasItem item;
  item.kind = CanvasItem::Kind::text;
  item.text = std::move(t);
  item.clip = clip;
  canvas.push_back(std::move(item));
}

namespace {
// Compared byte for byte: only structs of floats alone (no padding); those with a flag go field
// by field.
template <class T>
bool same_bytes(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The string keeps its characters elsewhere and the flags may leave padding, so a byte comparison
// of the whole struct would be meaningless; only the float-only parts go through same_bytes.
bool same_text(const CanvasText& a, const CanvasText& b) {
  return a.text == b.text && same_bytes(a.rect, b.rect) && a.px == b.px && same_bytes(a.color, b.color) &&
         a.h_align == b.h_align && a.v_align == b.v_align && a.bold == b.bold && a.wrap == b.wrap;
}

bool same_item(const CanvasItem& a, const CanvasItem& b) {
  if (a.kind != b.kind || !same_bytes(a.clip, b.clip)) return false;
  // Only the member that kind selects is compared, so leftover values in the other one cannot make
  // two items differ.
  return a.kind == CanvasItem::Kind::fill ? same_bytes(a.fill, b.fill) : same_text(a.text, b.text);
}

bool same_mesh(const MeshInstance& a, const MeshInstance& b) {
  return a.kind == b.kind && std::memcmp(a.world, b.world, sizeof a.world) == 0 && same_bytes(a.color, b.color) &&
         a.emissive == b.emissive && a.see_through == b.see_through && a.cast_shadow == b.cast_shadow;
}

bool same_spot(const SpotLight& a, const SpotLight& b) { return same_bytes(a, b); }

bool same_sun(const DirectionalLight& a, const DirectionalLight& b) {
  return a.enabled == b.enabled && same_bytes(a.direction, b.direction) && same_bytes(a.color, b.color) &&
         a.intensity == b.intensity;
}

bool same_fog(const Fog& a, const Fog& b) {
  return a.enabled == b.enabled && same_bytes(a.color, b.color) && a.start == b.start && a.end == b.end;
}

bool same_shadows(const Shadows& a, const Shadows& b) {
  return a.enabled == b.enabled && a.plane_y == b.plane_y && a.opacity == b.opacity &&
         a.max_distance == b.max_distance && a.map_size == b.map_size && a.map_extent == b.map_extent &&
         a.strength == b.strength;
}
}  // namespace

bool same_picture(const FrameDrawList& a, const FrameDrawList& b, bool ignore_cloud_drift) {
  if (!same_bytes(a.camera, b.camera) || !same_fog(a.fog, b.fog) || !same_bytes(a.ambient, b.ambient) ||
      !same_sun(a.sun, b.sun) || !same_shadows(a.shadows, b.shadows) || a.window_glow != b.window_glow ||
      a.msaa_samples != b.msaa_samples || a.fxaa != b.fxaa || a.render_scale != b.render_scale)
    return false;
  // Works on copies because both lists are const; giving sa the drift of sb cancels that one field
  // while the rest of the sky still counts.
  Sky sa = a.sky, sb = b.sky;
  if (ignore_cloud_drift) sa.cloud_drift = sb.cloud_drift;
  if (!same_bytes(sa, sb)) return false;
  // Sizes must match before the loops below, which index b with a's count. Items are compared by
  // position, so the same meshes in another order count as a different picture.
  if (a.spots.size() != b.spots.size() || a.meshes.size() != b.meshes.size() || a.canvas.size() != b.canvas.size())
    return false;
  for (size_t i = 0; i < a.spots.size(); ++i)
    if (!same_spot(a.spots[i], b.spots[i])) return false;
  for (size_t i = 0; i < a.meshes.size(); ++i)
    if (!same_mesh(a.meshes[i], b.meshes[i])) return false;
  for (size_t i = 0; i < a.canvas.size(); ++i)
    if (!same_item(a.canvas[i], b.canvas[i])) return false;
  return true;
}

void compose_world(Vec3 p, Quat q, Vec3 s, float m[16]) {
  // Each column is a rotated unit axis times its scale, so scale acts first, then rotation, then
  // translation. With no rotation, scale (2, 3, 4) and position (5, 6, 7), m becomes 2,0,0,0,
  // 0,3,0,0, 0,0,4,0, 5,6,7,1.
  Vec3 c0 = q.rotate({1, 0, 0}) * s.x, c1 = q.rotate({0, 1, 0}) * s.y, c2 = q.rotate({0, 0, 1}) * s.z;
  const float v[16] = {c0.x, c0.y, c0.z, 0, c1.x, c1.y, c1.z, 0, c2.x, c2.y, c2.z, 0, p.x, p.y, p.z, 1};
  std::memcpy(m, v, sizeof v);
}

}  // namespace busline
