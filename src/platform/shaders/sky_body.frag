// MOON: a pale disc with darker seas from the cloud noise; else the sun, a bright disc fading at
// its rim. Blended over the sky.
in vec2 v_local;
uniform vec3 u_body_color;
#ifdef MOON
uniform sampler2D u_noise;
#endif
layout(location = 0) out vec4 o_color;
void main() {
  float r = length(v_local);
  float disc = 1.0 - smoothstep(0.8, 1.0, r);
#ifdef MOON
  float sea = texture(u_noise, v_local * 0.35 + 0.3).r;
  o_color = vec4(u_body_color * (0.75 + 0.3 * sea), disc);
#else
  o_color = vec4(mix(vec3(1.0), u_body_color, 0.3 * r), disc);
#endif
}
