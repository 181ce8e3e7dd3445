// Light from one spot (or point) light, shared by the per-vertex and per-pixel paths of the mesh
// shaders; prepended to both.
vec3 spot(vec4 pos, vec4 dir, vec4 col, vec3 p, vec3 n) {
  vec3 to_light = pos.xyz - p;
  float d2 = dot(to_light, to_light);
  vec3 l = to_light * inversesqrt(max(d2, 1e-8));
  float fall = clamp(1.0 - d2 * pos.w, 0.0, 1.0);
  float cone = clamp((dot(-l, dir.xyz) - dir.w) * col.w, 0.0, 1.0);
  return col.rgb * (fall * fall * cone * max(dot(n, l), 0.0));
}
