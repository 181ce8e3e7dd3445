#include "platform/app_icon.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace busline {

namespace {

/// One shape on the 256-unit canvas: a rounded rectangle, or a circle when `circle` is set
/// (centre x0,y0 and radius r).
struct Shape {
  float x0, y0, x1, y1, r;
  uint32_t rgb;
  bool circle = false;
};

// Back to front.
constexpr Shape kShapes[] = {
    {8, 8, 248, 248, 52, 0x2a6bd1},           // tile
    {8, 184, 248, 248, 0, 0x3b3f46},          // road under the bus (clipped to the tile below)
    {30, 72, 50, 112, 6, 0x1d2533},           // left mirror
    {206, 72, 226, 112, 6, 0x1d2533},         // right mirror
    {60, 196, 96, 236, 8, 0x15181d},          // left wheel
    {160, 196, 196, 236, 8, 0x15181d},        // right wheel
    {46, 36, 210, 214, 26, 0xf5c518},         // body
    {80, 44, 176, 60, 5, 0xe2711d},           // route sign
    {62, 68, 194, 134, 12, 0x1d3557},         // windscreen
    {70, 74, 118, 96, 8, 0x4d7cb0},           // glint on the glass
    {84, 168, 0, 0, 15, 0xfff4c8, true},      // left headlamp
    {172, 168, 0, 0, 15, 0xfff4c8, true},     // right headlamp
    {106, 160, 150, 176, 4, 0x3b3f46},        // grille
    {62, 190, 194, 204, 6, 0x5c6068},         // bumper
};

/// Signed distance from (x, y) to the shape's edge, negative inside (canvas units).
float distance(const Shape& s, float x, float y) {
  if (s.circle) return std::hypot(x - s.x0, y - s.y0) - s.r;
  float cx = (s.x0 + s.x1) / 2, cy = (s.y0 + s.y1) / 2;
  float hx = (s.x1 - s.x0) / 2 - s.r, hy = (s.y1 - s.y0) / 2 - s.r;
  float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
  float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
  return outside + std::min(std::max(qx, qy), 0.0f) - s.r;
}

/// The road band is part of the tile: clip it to the tile's rounded outline.
bool inside_shape(size_t index, float x, float y) {
  if (distance(kShapes[index], x, y) > 0) return false;
  return index != 1 || distance(kShapes[0], x, y) <= 0;
}

}  // namespace

std::vector<uint8_t> app_icon_rgba(int size) {
  if (size <= 0) return {};
  constexpr int kSamples = 4;  // per axis, for smooth edges at 16 px
  std::vector<uint8_t> out(static_cast<size_t>(size) * size * 4, 0);
  const float unit = 256.0f / size;
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      float r = 0, g = 0, b = 0, a = 0;  // premultiplied sum over samples
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          float x = (px + (sx + 0.5f) / kSamples) * unit, y = (py + (sy + 0.5f) / kSamples) * unit;
          // Shapes are opaque: the frontmost one under the sample gives its colour.
          for (size_t i = std::size(kShapes); i-- > 0;) {
            if (!inside_shape(i, x, y)) continue;
            uint32_t c = kShapes[i].rgb;
            r += (c >> 16) & 0xff;
            g += (c >> 8) & 0xff;
            b += c & 0xff;
            a += 1;
            break;
          }
        }
      }
      uint8_t* p = &out[(static_cast<size_t>(py) * size + px) * 4];
      if (a > 0) {
        p[0] = static_cast<uint8_t>(std::lround(r / a));
        p[1] = static_cast<uint8_t>(std::lround(g / a));
        p[2] = static_cast<uint8_t>(std::lround(b / a));
      }
      p[3] = static_cast<uint8_t>(std::lround(255.0f * a / (kSamples * kSamples)));
    }
  }
  return out;
}

std::string app_icon_svg() {
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n"
      "  <defs><clipPath id=\"tile\"><rect x=\"8\" y=\"8\" width=\"240\" height=\"240\" rx=\"52\"/></clipPath></defs>\n";
  char line[256];
  for (size_t i = 0; i < std::size(kShapes); ++i) {
    const Shape& s = kShapes[i];
    const char* clip = i == 1 ? " clip-path=\"url(#tile)\"" : "";
    if (s.circle)
      std::snprintf(line, sizeof line, "  <circle cx=\"%g\" cy=\"%g\" r=\"%g\" fill=\"#%06x\"/>\n", s.x0, s.y0, s.r, s.rgb);
    else
      std::snprintf(line, sizeof line, "  <rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" rx=\"%g\" fill=\"#%06x\"%s/>\n",
                    s.x0, s.y0, s.x1 - s.x0, s.y1 - s.y0, s.r, s.rgb, clip);
    svg += line;
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace busline
