// Colours are authored as display (sRGB) values; light adds up in linear space and the sum goes
// back to display values at the end, both through the sRGB curve. Software GL pays per pixel for
// a power, so the curve is fitted: a cubic going in (once a vertex) and three square roots coming
// out, each within half a level of the exact curve (render_plan.cpp does the same on the CPU).
vec3 to_linear(vec3 c) { return c * (c * (c * 0.305306011 + 0.682171111) + 0.012522878); }
vec3 to_display(vec3 c) {
  vec3 s1 = sqrt(max(c, vec3(0.0))), s2 = sqrt(s1), s3 = sqrt(s2);
  return max(0.585122381 * s1 + 0.783140355 * s2 - 0.368262736 * s3, vec3(0.0));
}
// Unchanged up to the knee, then a soft shoulder towards white: where sun, sky and lamps together
// pass full brightness, the colour rolls off as a whole (by its brightest channel), so it keeps its
// hue instead of each channel clipping on its own.
const float kKnee = 0.8;
vec3 tone_map(vec3 c) {
  float m = max(c.r, max(c.g, c.b));
  if (m <= kKnee) return c;
  float t = (m - kKnee) * (1.0 / (1.0 - kKnee));
  return c * ((kKnee + (1.0 - kKnee) * t / (1.0 + t)) / m);
}
