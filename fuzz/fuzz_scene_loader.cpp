// Scene files from any bytes: the loader never crashes, and a refused file always
// says why (at least one message, none of them empty).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string_view>

#include "engine/log.h"
#include "engine/scene.h"
#include "engine/scene_loader.h"

namespace {

// The loader may log; a fuzz run would drown in it.
const bool quiet = [] {
  busline::set_log_sink([](busline::LogLevel, std::string_view) {});
  return true;
}();

// BUSLINE_FUZZ_SHOW=1 prints what the loader said, for reading a seed or a crash input.
const bool show = std::getenv("BUSLINE_FUZZ_SHOW") != nullptr;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)quiet;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  busline::SceneLoadResult r = busline::SceneLoader::load_text("fuzz.json", text, "fuzz");
  if (show) {
    std::cerr << (r.scene ? "loaded\n" : "refused\n");
    for (const auto& e : r.errors) std::cerr << "  " << e << "\n";
  }
  if (r.scene) {
    if (!r.errors.empty()) __builtin_trap();  // a loaded scene carries no problems
    return 0;
  }
  if (r.errors.empty()) __builtin_trap();  // refused without a reason
  for (const auto& e : r.errors)
    if (e.empty()) __builtin_trap();
  return 0;
}
