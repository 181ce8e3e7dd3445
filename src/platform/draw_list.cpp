/*
 * Appends fills and texts to one canvas list in call order, each with its clip, and builds world
 * matrices.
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

void compose_world(Vec3 p, Quat q, Vec3 s, float m[16]) {
  Vec3 c0 = q.rotate({1, 0, 0}) * s.x, c1 = q.rotate({0, 1, 0}) * s.y, c2 = q.rotate({0, 0, 1}) * s.z;
  // Stored column by column, so points are scaled, then rotated, then moved: unrotated, with s.x 2
  // and p.x 5, x = 1 lands at 7.
  const float v[16] = {c0.x, c0.y, c0.z, 0, c1.x, c1.y, c1.z, 0, c2.x, c2.y, c2.z, 0, p.x, p.y, p.z, 1};
  std::memcpy(m, v, sizeof v);
}

}  // namespace busline
