// Plain: the gradient alone. DAY adds the sun (disc and glow) and soft drifting clouds, NIGHT the
// moon; one program each, as software GL would run both sides of a branch on every pixel.
in vec3 v_color;
#if defined(DAY) || defined(NIGHT)
in vec3 v_dir;
uniform sampler2D u_noise;  // tileable cloud noise, red channel
uniform vec3 u_body_dir;    // towards the sun or the moon, unit
uniform vec3 u_body_color;
#endif
#ifdef DAY
uniform vec3 u_cloud;        // cover 0..1, drift offset x, z
uniform vec3 u_cloud_color;
#endif
layout(location = 0) out vec4 o_color;
void main() {
  vec3 c = v_color;
#if defined(DAY) || defined(NIGHT)
  vec3 d = normalize(v_dir);
  float s = dot(d, u_body_dir);
#endif
#ifdef DAY
  // Glow: s^64 by squaring, far cheaper than pow() per pixel.
  float g = max(s, 0.0);
  g *= g; g *= g; g *= g; g *= g; g *= g; g *= g;
  c += u_body_color * (0.35 * g + smoothstep(0.9988, 0.9992, s));
  // Clouds on a flat layer above: the ray's point on it, scaled into the tiling noise; they thin
  // out towards the horizon, where the layer is seen edge-on and the fog takes over.
  vec2 uv = d.xz / (d.y + 0.12) * 0.18 + u_cloud.yz;
  float n = texture(u_noise, uv).r;
  float cover = smoothstep(1.0 - u_cloud.x, 1.25 - u_cloud.x, n) * smoothstep(0.02, 0.25, d.y);
  // Thicker parts are a little darker underneath.
  vec3 cloud = u_cloud_color * (1.05 - 0.35 * smoothstep(0.55, 1.0, n));
  c = mix(c, cloud, cover * 0.9);
#endif
#ifdef NIGHT
  // The moon: a pale disc with darker seas from the same noise.
  float disc = smoothstep(0.99955, 0.99975, s);
  vec2 q = (d.xz - u_body_dir.xz) * 20.0;
  float sea = texture(u_noise, q + 0.3).r;
  c = mix(c, u_body_color * (0.8 + 0.25 * sea), disc);
  float halo = max(s, 0.0);
  halo *= halo; halo *= halo; halo *= halo; halo *= halo; halo *= halo; halo *= halo; halo *= halo;
  c += u_body_color * 0.08 * halo;
#endif
  o_color = vec4(c, 1.0);
}
