in vec4 v_fill;
in vec3 v_uv_mode;
uniform sampler2D u_atlas;
layout(location = 0) out vec4 o_color;
void main() { o_color = vec4(v_fill.rgb, v_fill.a * texture(u_atlas, v_uv_mode.xy).r); }
