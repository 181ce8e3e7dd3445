// Stars: fixed directions drawn as points at infinite distance, added onto the night sky.
layout(location = 0) in vec4 a_dir;  // unit direction, brightness
uniform mat4 u_rot_proj;  // projection × view rotation (no translation)
uniform float u_stars;
out float v_bright;
void main() {
  vec4 p = u_rot_proj * vec4(a_dir.xyz, 1.0);
  gl_Position = p.xyww;  // depth 1: only where the sky shows
  gl_PointSize = 2.0;
  v_bright = a_dir.w * u_stars * smoothstep(0.02, 0.2, a_dir.y);
}
