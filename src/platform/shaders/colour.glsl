// Colours are authored as display (sRGB) values; light adds up in linear space and the sum goes
// back to display values at the end. Gamma 2 stands in for the sRGB curve: a square and a square
// root are the cheapest conversions on software GL and differ from the exact curve by a few levels.
vec3 to_linear(vec3 c) { return c * c; }
vec3 to_display(vec3 c) { return sqrt(max(c, vec3(0.0))); }
// Unchanged up to the knee, then a soft shoulder towards white: where sun, sky and lamps together
// pass full brightness, colours roll off instead of each channel clipping on its own.
const float kKnee = 0.8;
vec3 tone_map(vec3 c) {
  vec3 t = max(c - kKnee, 0.0) * (1.0 / (1.0 - kKnee));
  return min(c, vec3(kKnee)) + (1.0 - kKnee) * t / (1.0 + t);
}
