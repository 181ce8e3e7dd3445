// The sky is a screen-space grid coloured per vertex: the gradient, the sun's glow and the clouds
// are all smooth, and per-pixel work on a full-screen pass is what software GL can least afford.
// DAY adds the glow around the sun and soft clouds drifting on a flat layer above, NIGHT the glow
// around the moon; the sun's and the moon's discs are drawn apart (sky_body.*), small.
layout(location = 0) in vec2 a_pos;
uniform vec3 u_forward;
uniform vec3 u_right;  // scaled by tan(fov / 2) × aspect
uniform vec3 u_up;     // scaled by tan(fov / 2)
uniform vec3 u_top;
uniform vec3 u_horizon;
uniform vec3 u_ground;
uniform vec3 u_fog_color;
uniform float u_fog_on;
#if defined(DAY) || defined(NIGHT)
uniform vec3 u_body_dir;    // towards the sun or the moon, unit
uniform vec3 u_body_color;
uniform vec2 u_glow;        // strength of the tight and the wide glow around it
#endif
#ifdef DAY
uniform sampler2D u_noise;  // tileable cloud noise, red channel
uniform vec3 u_cloud;       // cover 0..1, drift offset x, z
uniform vec3 u_cloud_color;
#endif
out vec3 v_color;
void main() {
  vec3 d = normalize(u_forward + a_pos.x * u_right + a_pos.y * u_up);
  vec3 c = d.y >= 0.0 ? mix(u_horizon, u_top, pow(d.y, 0.6)) : mix(u_horizon, u_ground, min(-d.y * 5.0, 1.0));
#if defined(DAY) || defined(NIGHT)
  float s = max(dot(d, u_body_dir), 0.0);
  c += u_body_color * (u_glow.x * pow(s, 64.0) + u_glow.y * pow(s, 6.0));
#endif
#ifdef DAY
  // The ray's point on the cloud layer, scaled into the tiling noise; clouds thin out towards
  // the horizon, where the layer is seen edge-on and the fog takes over.
  vec2 uv = d.xz / (max(d.y, 0.0) + 0.12) * 0.18 + u_cloud.yz;
  float n = textureLod(u_noise, uv, 1.0).r;
  float cover = smoothstep(1.0 - u_cloud.x, 1.25 - u_cloud.x, n) * smoothstep(0.02, 0.25, d.y);
  // Thicker parts are a little darker underneath.
  c = mix(c, u_cloud_color * (1.05 - 0.35 * smoothstep(0.55, 1.0, n)), cover * 0.9);
#endif
  // Let fogged geometry fade into the sky instead of meeting it at a hard line.
  v_color = mix(c, u_fog_color, u_fog_on * (1.0 - smoothstep(0.0, 0.2, abs(d.y))));
  gl_Position = vec4(a_pos, 1.0, 1.0);
}
