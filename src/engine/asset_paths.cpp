#include "engine/asset_paths.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <system_error>

#include "engine/log.h"

#ifndef BUSLINE_ASSETS_FROM_BIN
#define BUSLINE_ASSETS_FROM_BIN "../share/games/busline"
#endif
#ifndef BUSLINE_ASSET_DIR
#define BUSLINE_ASSET_DIR ""
#endif
#ifndef BUSLINE_BUILD_DIR
#define BUSLINE_BUILD_DIR ""
#endif

namespace busline {

namespace {

/// A folder holds the game's data when it has the first scene in it.
bool holds_data(const std::filesystem::path& dir) {
  std::error_code ec;
  return std::filesystem::is_regular_file(dir / "scenes" / "startup.json", ec);
}

/// `path` lies inside `dir` (both made absolute and normal; no file access beyond that).
bool inside(const std::filesystem::path& path, const std::filesystem::path& dir) {
  if (dir.empty() || path.empty()) return false;
  std::error_code ec;
  auto p = std::filesystem::weakly_canonical(path, ec);
  if (ec) return false;
  auto d = std::filesystem::weakly_canonical(dir, ec);
  if (ec) return false;
  auto [dit, pit] = std::mismatch(d.begin(), d.end(), p.begin(), p.end());
  return dit == d.end() || (std::next(dit) == d.end() && dit->empty());
}

}  // namespace

std::filesystem::path executable_path() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : p;
}

std::optional<std::filesystem::path> find_asset_dir(const std::string& env, const std::filesystem::path& exe,
                                                    std::vector<std::filesystem::path>* looked_in) {
  std::vector<std::filesystem::path> local;
  auto& tried = looked_in ? *looked_in : local;
  tried.clear();
  // An explicit override is taken as given, even when wrong: a silent fall-through would hide
  // the mistake behind other data.
  if (!env.empty()) {
    tried.push_back(env);
    return holds_data(env) ? std::optional(std::filesystem::path(env)) : std::nullopt;
  }
  if (!exe.empty()) {
    auto installed = (exe.parent_path() / BUSLINE_ASSETS_FROM_BIN).lexically_normal();
    tried.push_back(installed);
    if (holds_data(installed)) return installed;
  }
  // The source tree serves only programs of its own build, never an installed or copied binary.
  const std::filesystem::path source = BUSLINE_ASSET_DIR;
  if (!source.empty() && inside(exe, BUSLINE_BUILD_DIR)) {
    tried.push_back(source);
    if (holds_data(source)) return source;
  }
  return std::nullopt;
}

const std::filesystem::path& asset_dir() {
  static const std::filesystem::path dir = [] {
    const char* env = std::getenv("BUSLINE_ASSETS");
    std::vector<std::filesystem::path> tried;
    if (auto found = find_asset_dir(env ? env : "", executable_path(), &tried)) return *found;
    std::string where;
    for (const auto& t : tried) where += (where.empty() ? "" : ", ") + t.string();
    log_error("no game data found (looked in " + (where.empty() ? std::string("no place") : where) +
              "); set BUSLINE_ASSETS to the folder holding scenes/");
    return tried.empty() ? std::filesystem::path(BUSLINE_ASSET_DIR) : tried.front();
  }();
  return dir;
}

}  // namespace busline
