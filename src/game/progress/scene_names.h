#pragma once
// Scene names, and the catalogue order that reloading by position uses.
#include <string>
#include <vector>

namespace busline::scenes {

inline constexpr const char* Startup = "startup";  ///< the first scene; never loaded by name
inline constexpr const char* MainMenu = "mainmenu";
inline constexpr const char* CarSelection = "carselection";
inline constexpr const char* ModeSelection = "modeselection";
inline constexpr const char* LevelSelection = "levelselection";
inline constexpr const char* Gameplay = "gameplay";
inline constexpr const char* FailComplete = "failcomplete";
inline constexpr const char* TestDrive = "testdrive";  ///< the drive test scene
inline constexpr const char* Settings = "settings";    ///< the settings screen (open_settings.open)

/// Every scene in catalogue order; a scene's position here is its index.
inline std::vector<std::string> catalogue() {
  return {Startup, MainMenu, CarSelection, ModeSelection, LevelSelection, Gameplay, FailComplete, TestDrive, Settings};
}

}  // namespace busline::scenes
