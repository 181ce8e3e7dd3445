// Smooths the scene's edges after it is drawn, for drivers without multisampled buffers: where the
// brightness of the texels around a pixel says an edge crosses it, the picture is averaged a short
// way along that edge. Flat areas (most of the sky and the road) stop after five plain texel reads.
// The scene may be smaller than the target (dynamic resolution): then the pass stretches it too.
uniform sampler2D u_scene;
uniform vec2 u_texel;  // one texel of the scene, in texture coordinates
in vec2 v_uv;
layout(location = 0) out vec4 o_color;

// Filtered at level 0: no derivatives to work out per lookup (the texture has no mipmaps).
vec3 scene_at(vec2 uv) { return textureLod(u_scene, uv, 0.0).rgb; }
float brightness(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }

void main() {
  // Unfiltered reads for finding edges: on software GL a filtered lookup costs several of them.
  ivec2 last = textureSize(u_scene, 0) - 1;
  ivec2 p = min(ivec2(v_uv / u_texel), last);
  float nw = brightness(texelFetch(u_scene, clamp(p + ivec2(-1, 1), ivec2(0), last), 0).rgb);
  float ne = brightness(texelFetch(u_scene, clamp(p + ivec2(1, 1), ivec2(0), last), 0).rgb);
  float sw = brightness(texelFetch(u_scene, clamp(p + ivec2(-1, -1), ivec2(0), last), 0).rgb);
  float se = brightness(texelFetch(u_scene, clamp(p + ivec2(1, -1), ivec2(0), last), 0).rgb);
  // Filtered, so a smaller scene is stretched smoothly.
  vec3 centre = scene_at(v_uv);
  float m = brightness(centre);
  float lo = min(m, min(min(nw, ne), min(sw, se)));
  float hi = max(m, max(max(nw, ne), max(sw, se)));
  // Too little contrast to be a visible step.
  if (hi - lo < max(0.05, hi * 0.125)) {
    o_color = vec4(centre, 1.0);
    return;
  }
  // At right angles to the brightness slope: along the edge.
  vec2 along = vec2((nw + ne) - (sw + se), (nw + sw) - (ne + se));
  float damp = max((nw + ne + sw + se) * 0.03125, 1.0 / 128.0);
  along *= 1.0 / (min(abs(along.x), abs(along.y)) + damp);
  along = clamp(along, vec2(-8.0), vec2(8.0)) * u_texel;
  vec3 near = 0.5 * (scene_at(v_uv - along / 6.0) + scene_at(v_uv + along / 6.0));
  vec3 far = 0.5 * near + 0.25 * (scene_at(v_uv - along * 0.5) + scene_at(v_uv + along * 0.5));
  // The wider average may reach past the edge into other colours; then keep the narrow one.
  float f = brightness(far);
  o_color = vec4(f < lo || f > hi ? near : far, 1.0);
}
