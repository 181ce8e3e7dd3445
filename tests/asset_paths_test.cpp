/*
 * Checks how the program finds its data folder and its UI fonts on disk. The table test builds
 * throwaway folder trees and gives the lookup an override and a program path; a non-empty override
 * settles the matter even when it points nowhere, and only an empty one lets the program path
 * count. The other tests ask for the running program's own data folder and fonts, then try the
 * choice of a readable file on a made-up list.
 */
#include "engine/asset_paths.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/font_lookup.h"
#include "test_support.h"

namespace busline {
namespace {

namespace fs = std::filesystem;

/// Makes `dir` look like a data folder (it has the first scene).
void make_data(const fs::path& dir) {
  // The folder must be there before the stream opens, as ofstream creates a file but not its
  // parent directories.
  fs::create_directories(dir / "scenes");
  std::ofstream(dir / "scenes" / "startup.json") << "{}";
}

TEST(AssetLookup, PicksTheFirstPlaceThatHoldsTheData) {
  testing::TempDir tmp;
  const fs::path root = tmp.path();
  make_data(root / "override");
  make_data(root / "usr/share/games/busline");
  fs::create_directories(root / "usr/games");
  // No data is made near this one, so a lookup from it must come back empty.
  fs::create_directories(root / "bare/games");
  const fs::path installed_exe = root / "usr/games/busline";
  const fs::path bare_exe = root / "bare/games/busline";
  // This test program runs inside the build folder, so the source tree serves it.
  const fs::path build_exe = executable_path();
  const fs::path source = fs::path(BUSLINE_ASSET_DIR);

  struct Case {
    const char* what;
    std::string env;
    fs::path exe;
    std::optional<fs::path> want;
  } cases[] = {
      {"override wins over an installed copy", (root / "override").string(), installed_exe, root / "override"},
      {"a wrong override is not silently replaced", (root / "nothing").string(), installed_exe, std::nullopt},
      {"installed copy beside the program", "", installed_exe, (root / "usr/share/games/busline").lexically_normal()},
      {"a program outside the build without data finds none", "", bare_exe, std::nullopt},
      {"a program of the build reads the source tree", "", build_exe, source},
      {"no program path, no data", "", fs::path(), std::nullopt},
  };
  for (const Case& c : cases) {
    std::vector<fs::path> tried;
    auto got = find_asset_dir(c.env, c.exe, &tried);
    EXPECT_EQ(got, c.want) << c.what;
    // With a program path at least one tried place must be listed, even on success; without a path
    // an empty list is accepted.
    EXPECT_FALSE(tried.empty() && !c.exe.empty()) << c.what << ": names where it looked";
  }
}

TEST(AssetLookup, ThisProcessFindsTheShippedScenes) {
  EXPECT_TRUE(fs::is_regular_file(asset_dir() / "scenes" / "mainmenu.json")) << asset_dir();
}

}  // namespace
}  // namespace busline

namespace busline {
namespace {

TEST(FontLookup, FindsReadableUiFonts) {
  for (bool bold : {false, true}) {
    const std::string path = ui_font_path(bold);
    EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
  }
  testing::TempDir tmp;
  const std::string there = (tmp.path() / "there.ttf").string();
  std::ofstream(there) << "x";
  // The empty name and the missing file are passed over; when no entry is readable the result is
  // an empty string.
  EXPECT_EQ(first_readable({"", (tmp.path() / "missing.ttf").string(), there}), there);
  EXPECT_EQ(first_readable({(tmp.path() / "missing.ttf").string()}), "");
}

}  // namespace
}  // namespace busline
