// One source, several programs chosen by defines: plain (sun and ambient, the common case), SPOTS
// (adds per-pixel spot lights for night), SHADOW (flattened casters), DEPTH (the sun's shadow
// map) and SHADOWMAP (lit surfaces that look themselves up in it). Software GL pays for every
// varying and every fragment instruction, so the common path interpolates one colour and one depth.
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 i_m0;
layout(location = 3) in vec4 i_m1;
layout(location = 4) in vec4 i_m2;
layout(location = 5) in vec4 i_m3;
layout(location = 6) in vec4 i_color;
layout(location = 7) in float i_emissive;
layout(location = 8) in vec4 a_color;  // rgb, share of the instance colour it takes
uniform mat4 u_view_proj;
uniform vec3 u_camera;
uniform vec3 u_forward;
uniform vec3 u_to_sun;
uniform vec3 u_sun_color;  // linear × intensity
uniform vec3 u_ambient;         // linear, from the sky above
uniform vec3 u_ground_ambient;  // linear, bounced from the ground below
uniform float u_window_glow;  // 0 by day, 1 at night: lit windows shine
uniform mat4 u_shadow;
out vec4 v_color;
out float v_depth;
#ifdef SHADOWMAP
uniform mat4 u_sun_vp;  // world to the sun's shadow map, 0..1
out vec3 v_shadow;
out vec3 v_sun;         // the sunlit share of the colour, dimmed where the map says shadow
#endif
#ifdef SPOTS
#if VERTEX_SPOTS > 0
uniform vec4 u_vspot_pos[VERTEX_SPOTS];  // lights beyond the per-pixel ones, lit per vertex
uniform vec4 u_vspot_dir[VERTEX_SPOTS];
uniform vec4 u_vspot_col[VERTEX_SPOTS];
#endif
out vec3 v_world;
flat out vec3 v_normal;  // per face: cheaper than interpolating, and exact for the flat shapes
flat out vec3 v_base;
#endif
#if defined(SPOTS) || defined(SHADOWMAP)
flat out float v_tone;  // 0 for emissive: light sums are tone mapped per pixel, lamps keep their colour
#endif
// Night windows' light, linear.
const vec3 kWindowGlow = vec3(1.0, 0.67, 0.25);
void main() {
  mat4 model = mat4(i_m0, i_m1, i_m2, i_m3);
  vec4 world = model * vec4(a_pos, 1.0);
  // A bus body's parts marked in its paint's last byte: its glass (32) and solid sides (204)
  // are drawn unless the body is see-through (emissive below zero), its open sides (230) only
  // then. Left out, a vertex goes behind the near plane, so its triangles are clipped away.
  float mark = a_color.a * 255.0;
  bool see_through = i_emissive < -0.5;
  bool marked_solid = abs(mark - 32.0) < 0.5 || abs(mark - 204.0) < 0.5;
  if (see_through ? marked_solid : abs(mark - 230.0) < 0.5) {
    gl_Position = vec4(0.0, 0.0, -2.0, 1.0);
    v_color = vec4(0.0);
    v_depth = 0.0;
    return;
  }
#if defined(SHADOW) || defined(DEPTH)
#ifdef SHADOW
  world = u_shadow * world;
#endif
  v_color = vec4(0.0);
#else
  // Inverse-transpose for rotation × scale without building a matrix inverse per vertex.
  vec3 s2 = vec3(dot(i_m0.xyz, i_m0.xyz), dot(i_m1.xyz, i_m1.xyz), dot(i_m2.xyz, i_m2.xyz));
  vec3 n = normalize(mat3(model) * (a_normal / max(s2, vec3(1e-8))));
  // Sun and hemispheric ambient (sky above, ground bounce below) per vertex: faces are flat, so
  // this costs nothing visible.
  vec3 ambient = mix(u_ground_ambient, u_ambient, 0.5 + 0.5 * n.y);
  vec3 lit = i_emissive > 0.5 ? vec3(1.0) : ambient + u_sun_color * max(dot(n, u_to_sun), 0.0);
  // a: 1 painted (takes the instance colour), 0 its own colour, 0.5 a window (glass by day; lit
  // at night where r says so).
  float window = step(0.25, a_color.a) * step(a_color.a, 0.75);
  vec3 base = window > 0.5 ? vec3(0.12, 0.15, 0.2) : a_color.rgb * mix(vec3(1.0), i_color.rgb, step(0.75, a_color.a));
  base = to_linear(base);
  float glow = window * a_color.r * u_window_glow;
#ifdef SHADOWMAP
  // Sun and sky kept apart so the map can take the sun away per pixel; the lookup point is
  // pushed off the surface a little so faces do not shadow themselves.
  vec3 sky = i_emissive > 0.5 ? vec3(1.0) : ambient;
  v_sun = i_emissive > 0.5 ? vec3(0.0) : base * u_sun_color * max(dot(n, u_to_sun), 0.0);
  v_shadow = (u_sun_vp * vec4(world.xyz + n * 0.08, 1.0)).xyz;
  v_color = vec4(mix(base * sky, kWindowGlow, glow), i_color.a);
#else
  v_color = vec4(mix(base * lit, kWindowGlow, glow), i_color.a);
#endif
#if defined(SPOTS) || defined(SHADOWMAP)
  v_tone = 1.0 - i_emissive;
#else
  // Nothing is added per pixel on this path, so the tone map runs here, once a vertex.
  if (i_emissive < 0.5) v_color.rgb = tone_map(v_color.rgb);
#endif
#ifdef SPOTS
  v_world = world.xyz;
  v_normal = n;
  v_base = i_emissive > 0.5 ? vec3(0.0) : base;
#if VERTEX_SPOTS > 0
  vec3 vlight = vec3(0.0);
  for (int i = 0; i < VERTEX_SPOTS; ++i) vlight += spot(u_vspot_pos[i], u_vspot_dir[i], u_vspot_col[i], world.xyz, n);
  v_color.rgb += v_base * vlight;
#endif
#endif
#endif
  // Eye-space depth is linear across a triangle, so fog stays right on huge ground quads.
  v_depth = dot(world.xyz - u_camera, u_forward);
  gl_Position = u_view_proj * world;
}
