#pragma once
// The sky's cloud and moon texture, made by our own code at start-up: tileable fractal value
// noise, one byte a texel. No GL here.
#include <cstdint>
#include <vector>

namespace busline {

/// `size` × `size` texels (a power of two), row 0 first, 0..255; wraps seamlessly at every edge.
std::vector<uint8_t> make_cloud_noise(int size, uint32_t seed = 0xC10D);

}  // namespace busline
