// Writes the installed page's icons (icon-192.png, icon-512.png: the sizes browsers ask of a web
// app) from the game's own icon drawing, the one the desktop entry uses. Run by the browser build.
#include <cstdio>
#include <filesystem>
#include <string>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include "platform/app_icon.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
    return 2;
  }
  std::filesystem::create_directories(argv[1]);
  for (int size : {192, 512}) {
    const std::string path = (std::filesystem::path(argv[1]) / ("icon-" + std::to_string(size) + ".png")).string();
    const std::vector<uint8_t> rgba = busline::app_icon_rgba(size);
    if (!stbi_write_png(path.c_str(), size, size, 4, rgba.data(), size * 4)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
