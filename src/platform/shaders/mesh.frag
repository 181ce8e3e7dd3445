// The mesh programs' pixels; see mesh.vert for the defines.
in vec4 v_color;
in float v_depth;
#ifdef SPOTS
in vec3 v_world;
flat in vec3 v_normal;
flat in vec3 v_base;
uniform vec4 u_spot_pos[PIXEL_SPOTS];  // xyz, 1 / range²
uniform vec4 u_spot_dir[PIXEL_SPOTS];  // xyz, cos of the outer half-angle
uniform vec4 u_spot_col[PIXEL_SPOTS];  // rgb × intensity, 1 / (cos inner - cos outer)
#endif
#if defined(SPOTS) || defined(SHADOWMAP)
flat in float v_tone;
#endif
#ifdef SHADOWMAP
uniform highp sampler2DShadow u_shadow_map;
uniform float u_shadow_strength;  // 0 off .. 1 the map's shadow takes all the sun
in vec3 v_shadow;
in vec3 v_sun;
#endif
uniform vec3 u_fog_color;  // linear
uniform vec3 u_fog;  // start, 1 / (end - start), enabled
uniform vec3 u_shadow_opacity;  // opacity, fade start depth, 1 / fade length
layout(location = 0) out vec4 o_color;
void main() {
  float fog = u_fog.z * clamp((v_depth - u_fog.x) * u_fog.y, 0.0, 1.0);
#if defined(DEPTH)
  o_color = vec4(0.0);
#elif defined(SHADOW)
  float fade = 1.0 - clamp((v_depth - u_shadow_opacity.y) * u_shadow_opacity.z, 0.0, 1.0);
  o_color = vec4(0.0, 0.0, 0.0, u_shadow_opacity.x * fade * (1.0 - fog));
#else
  vec3 c = v_color.rgb;
#ifdef SHADOWMAP
  // Outside the map (far from the camera) everything is sunlit; the hardware compare filters 2×2.
  vec2 q = abs(v_shadow.xy - 0.5);
  float inside = step(max(q.x, q.y), 0.5) * u_shadow_strength;
  c += v_sun * (1.0 - inside * (1.0 - texture(u_shadow_map, v_shadow)));
#endif
#ifdef SPOTS
  vec3 light = vec3(0.0);
  // A constant count lets the compiler unroll; software GL runs dynamic loops poorly.
  for (int i = 0; i < PIXEL_SPOTS; ++i) light += spot(u_spot_pos[i], u_spot_dir[i], u_spot_col[i], v_world, v_normal);
  c += v_base * light;
#endif
#if defined(SPOTS) || defined(SHADOWMAP)
  if (v_tone > 0.5) c = tone_map(c);
#endif
  o_color = vec4(to_display(mix(c, u_fog_color, fog)), v_color.a);
#endif
}
