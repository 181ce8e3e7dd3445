#pragma once
// Where the game's data lives: the scene files, the configuration, the icon sources.
//
// Looked up in this order:
//   1. $BUSLINE_ASSETS, when set and not empty (the web build and tests point it at their copy);
//   2. the installed data folder, relative to the running executable (bin/../share/games/busline),
//      so an installed game works from any prefix and any working folder;
//   3. the source tree's assets/, only for a program run from inside the build folder.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace busline {

/// The asset folder this process uses (computed once). When none of the places holds the data,
/// logs one error naming every place looked in and returns the first candidate anyway, so the
/// scene loader's own message still names a path.
const std::filesystem::path& asset_dir();

/// The pure lookup behind asset_dir(): `env` is $BUSLINE_ASSETS (empty: unset), `exe` the running
/// program's path. Fills `looked_in` with every candidate in order; nullopt when none holds the data.
std::optional<std::filesystem::path> find_asset_dir(const std::string& env, const std::filesystem::path& exe,
                                                    std::vector<std::filesystem::path>* looked_in = nullptr);

/// The running program's path (from /proc/self/exe; empty when unknown).
std::filesystem::path executable_path();

}  // namespace busline
