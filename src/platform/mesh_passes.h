#pragma once
// The mesh shader's variants and the defines that make each one: the sunlit pass, the planar
// shadow, spot-lit passes with 1..kMaxPixelSpots per-pixel lights, the sun's depth pass, then the
// lit and spot-lit passes again reading the sun's shadow map. No GL here, so the table is tested
// without a window.
#include <string>

#include "platform/render_plan.h"

namespace busline {

enum MeshPass {
  kLitPass,
  kShadowPass,
  kSpotPass1,
  kDepthPass = kSpotPass1 + kMaxPixelSpots,
  kMappedLit,
  kProgramCount = kMappedLit + 2 + kMaxPixelSpots
};
/// Lights lit per vertex, past the per-pixel ones.
inline constexpr int kVertexSpots = kMaxSpotLights - kMaxPixelSpots;
/// The shadow-mapped twin of a lit or spot-lit pass.
constexpr int mapped(int pass) { return kMappedLit + pass; }
/// The #define lines that turn the mesh shader into `pass`.
std::string pass_defines(int pass);

}  // namespace busline
