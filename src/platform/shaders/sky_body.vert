// The sun's or the moon's disc: a small square facing the camera at infinite distance, in the
// body's direction; only its few hundred pixels pay for the disc's shading.
layout(location = 0) in vec2 a_corner;  // -1..1
uniform mat4 u_rot_proj;  // projection × view rotation (no translation)
uniform vec3 u_body_dir;  // unit
uniform float u_size;     // half the square's side, as a share of the direction's length
out vec2 v_local;
void main() {
  vec3 side = normalize(cross(abs(u_body_dir.y) > 0.99 ? vec3(1.0, 0.0, 0.0) : vec3(0.0, 1.0, 0.0), u_body_dir));
  vec3 up = cross(u_body_dir, side);
  vec4 p = u_rot_proj * vec4(u_body_dir + (a_corner.x * side + a_corner.y * up) * u_size, 1.0);
  gl_Position = p.xyww;  // depth 1: only where the sky shows
  v_local = a_corner;
}
