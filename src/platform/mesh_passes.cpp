#include "platform/mesh_passes.h"

namespace busline {

std::string pass_defines(int pass) {
  std::string out;
  if (pass == kDepthPass) return "#define DEPTH\n";
  if (pass >= kMappedLit) {
    out = "#define SHADOWMAP\n";
    pass -= kMappedLit;
  }
  if (pass == kLitPass) return out;
  if (pass == kShadowPass) return "#define SHADOW\n";
  // Lights past the per-pixel ones are lit per vertex; there are some only when every per-pixel
  // slot is taken, so the other programs skip that loop (software GL shades vertices on the
  // program's own thread).
  const int pixel = pass - kSpotPass1 + 1;
  const int vertex = pixel == kMaxPixelSpots ? kVertexSpots : 0;
  return out + "#define SPOTS\n#define PIXEL_SPOTS " + std::to_string(pixel) + "\n#define VERTEX_SPOTS " +
         std::to_string(vertex) + "\n";
}

}  // namespace busline
