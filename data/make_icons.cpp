// Writes the game's icon for the desktop: hicolor/NxN/apps/busline.png for every size the
// desktop asks for, and hicolor/scalable/apps/busline.svg. Run by the build.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/app_icon.h"
#include "platform/sdl_window.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
    return 2;
  }
  const std::filesystem::path root = std::filesystem::path(argv[1]) / "hicolor";
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
    const std::string dim = std::to_string(size) + "x" + std::to_string(size);
    const auto dir = root / dim / "apps";
    std::filesystem::create_directories(dir);
    if (!busline::write_png_rgba((dir / "busline.png").string(), size, size, busline::app_icon_rgba(size))) {
      std::fprintf(stderr, "cannot write %s\n", (dir / "busline.png").c_str());
      return 1;
    }
  }
  const auto svg_dir = root / "scalable" / "apps";
  std::filesystem::create_directories(svg_dir);
  std::ofstream svg(svg_dir / "busline.svg");
  svg << busline::app_icon_svg();
  return svg.good() ? 0 : 1;
}
