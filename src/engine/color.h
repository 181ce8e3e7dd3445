#pragma once
// The colour of scene files and components, apart from how a field is read, so code that only
// holds a colour need not see the registration machinery.

namespace busline {

/// Colour as scene files give it: display colour, 0..1 RGBA (the renderer squares it into linear light).
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr bool operator==(const Color&) const = default;
};

}  // namespace busline
