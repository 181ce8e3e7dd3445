// Canvas quads (panels and glyphs) in window pixels, origin top left.
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_local;
layout(location = 2) in vec4 a_shape;  // half width, half height, corner radius, border width
layout(location = 3) in vec4 a_fill;
layout(location = 4) in vec4 a_border;
layout(location = 5) in vec3 a_uv_mode;
uniform vec2 u_screen;
out vec2 v_local;
out vec4 v_shape;
out vec4 v_fill;
out vec4 v_border;
out vec3 v_uv_mode;
void main() {
  v_local = a_local;
  v_shape = a_shape;
  v_fill = a_fill;
  v_border = a_border;
  v_uv_mode = a_uv_mode;
  gl_Position = vec4(a_pos.x / u_screen.x * 2.0 - 1.0, 1.0 - a_pos.y / u_screen.y * 2.0, 0.0, 1.0);
}
