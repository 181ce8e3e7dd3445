#pragma once
// Names of the saved keys. Values are 32-bit integers; a key never written reads as 0.
#include <string>

namespace busline::keys {

inline constexpr const char* Points = "Points";          ///< points balance, 0 or more
inline constexpr const char* Level = "level";            ///< level last chosen, 1..40 (41 after the last)
inline constexpr const char* BusNo = "Bus_No";           ///< bus number last browsed to in the garage
inline constexpr const char* NextLevel = "Next_Level";   ///< 1: start the next level by itself
inline constexpr const char* BusUnlockSuffix = "IsUnlock";

/// "lN": level N has been completed at least once.
inline std::string level_unlock(int level) {
  // Appending (rather than "l" + ...) keeps GCC 12's false -Wrestrict alarm away.
  std::string key = "l";
  key += std::to_string(level);
  return key;
}
/// "starsN": the most stars a win of level N earned, 0 to 3 (saved with the win).
inline std::string level_stars(int level) {
  std::string key = "stars";
  key += std::to_string(level);
  return key;
}
/// The garage bus object's name followed by "IsUnlock".
inline std::string bus_unlock(const std::string& bus_object_name) { return bus_object_name + BusUnlockSuffix; }

}  // namespace busline::keys
