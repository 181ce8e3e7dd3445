in float v_bright;
layout(location = 0) out vec4 o_color;
void main() { o_color = vec4(vec3(v_bright), 1.0); }
