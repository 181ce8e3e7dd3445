// Panels and glyphs use separate programs: software GL would otherwise run both paths of a
// branch for every pixel, paying a texture fetch on every panel pixel.
in vec2 v_local;
in vec4 v_shape;
in vec4 v_fill;
in vec4 v_border;
layout(location = 0) out vec4 o_color;
void main() {
  // Signed distance to the rounded rectangle, in pixels (negative inside).
  float r = min(v_shape.z, min(v_shape.x, v_shape.y));
  vec2 q = abs(v_local) - v_shape.xy + r;
  float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
  float cover = clamp(0.5 - d, 0.0, 1.0);
  vec4 c = v_fill;
  if (v_shape.w > 0.0) c = mix(c, v_border, clamp(d + v_shape.w + 0.5, 0.0, 1.0));
  o_color = vec4(c.rgb, c.a * cover);
}
