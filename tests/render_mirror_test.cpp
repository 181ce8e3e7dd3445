// What a mirror's glass shows: the view along the eye's line of sight reflected off it, drawn over
// the glass's place on screen; nothing for glass turned away, out of sight or behind the eye.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "platform/render_plan.h"

namespace busline {
namespace {

/// A 0.2 × 0.3 m glass at `centre` facing `normal` (its other axes x and y as drawn).
std::array<Vec3, 4> glass(Vec3 centre, Vec3 across, Vec3 up) {
  return {centre - across * 0.1f - up * 0.15f, centre + across * 0.1f - up * 0.15f, centre - across * 0.1f + up * 0.15f,
          centre + across * 0.1f + up * 0.15f};
}

TEST(MirrorView, ShowsTheReflectedViewOverTheGlass) {
  DrawCamera eye;  // at the origin looking along +z
  eye.fov_y_deg = 60;
  eye.near_clip = 0.3f;
  // Up ahead and to the left, facing back at the eye.
  const Vec3 centre{-0.6f, 0.1f, 1.7f};
  MirrorView v;
  ASSERT_TRUE(mirror_view(eye, 16.0f / 9, glass(centre, {1, 0, 0}, {0, 1, 0}), {0, 0, -1}, 30, v));
  EXPECT_LT(v.x + v.w, 0.5f) << "on the left half of the screen";
  EXPECT_LT(v.y + v.h, 0.55f);
  EXPECT_GT(v.w, 0.01f);
  EXPECT_GT(v.h, 0.01f);
  const Vec3 looks = v.camera.rotation.rotate({0, 0, 1});
  EXPECT_LT(looks.z, -0.9f) << "it looks back";
  EXPECT_LT(looks.x, 0) << "and out to the left, as the eye's line of sight bounces off it";
  EXPECT_FLOAT_EQ(v.camera.fov_y_deg, 30);
  EXPECT_NEAR(length(v.camera.position - centre), 0, 1e-4f);
}

TEST(MirrorView, ShowsNothingWhereTheGlassCannotBeSeen) {
  DrawCamera eye;
  eye.fov_y_deg = 60;
  eye.near_clip = 0.3f;
  struct Case {
    const char* what;
    Vec3 centre, normal;
  };
  for (const Case& c : {Case{"its back to the eye", {-0.6f, 0.1f, 1.7f}, {0, 0, 1}},
                        Case{"behind the eye", {0, 0, -1.5f}, {0, 0, 1}},
                        Case{"far off to the side", {-8, 0, 1}, {1, 0, 0}}}) {
    SCOPED_TRACE(c.what);
    MirrorView v;
    const Vec3 up{0, 1, 0};
    const Vec3 across = normalize(cross(up, c.normal));
    EXPECT_FALSE(mirror_view(eye, 16.0f / 9, glass(c.centre, across, up), c.normal, 30, v));
  }
}

}  // namespace
}  // namespace busline
