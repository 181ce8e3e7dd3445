// The sky is a coarse screen-space grid: the gradient is coloured per vertex, since per-pixel work
// on a full-screen pass is what software GL can least afford. The view direction is passed on
// unnormalised: it is linear across the screen, so its interpolation is exact.
layout(location = 0) in vec2 a_pos;
uniform vec3 u_forward;
uniform vec3 u_right;  // scaled by tan(fov / 2) × aspect
uniform vec3 u_up;     // scaled by tan(fov / 2)
uniform vec3 u_top;
uniform vec3 u_horizon;
uniform vec3 u_ground;
uniform vec3 u_fog_color;
uniform float u_fog_on;
out vec3 v_color;
#if defined(DAY) || defined(NIGHT)
out vec3 v_dir;
#endif
void main() {
  vec3 ray = u_forward + a_pos.x * u_right + a_pos.y * u_up;
  vec3 d = normalize(ray);
  vec3 c = d.y >= 0.0 ? mix(u_horizon, u_top, pow(d.y, 0.6)) : mix(u_horizon, u_ground, min(-d.y * 5.0, 1.0));
  // Let fogged geometry fade into the sky instead of meeting it at a hard line.
  v_color = mix(c, u_fog_color, u_fog_on * (1.0 - smoothstep(0.0, 0.2, abs(d.y))));
#if defined(DAY) || defined(NIGHT)
  v_dir = ray;
#endif
  gl_Position = vec4(a_pos, 1.0, 1.0);
}
