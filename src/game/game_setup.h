#pragma once
// What every run of the game needs besides the platform: the catalogue, the
// script steps the game adds, and the flags table for scripts.
#include <filesystem>

namespace busline {

class ScriptRunner;

/// The folder holding the scene files: asset_dir()/scenes (see engine/asset_paths.h).
std::filesystem::path scene_directory();
/// Connects the runner to the game's process-wide flags and its own steps.
void add_game_script_steps(ScriptRunner& runner);

}  // namespace busline
