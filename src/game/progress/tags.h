/*
 * Keeps the tag strings in one place, so that code comparing tags shares a single spelling. Fixed
 * tags are constants, and the numbered stops also have helpers that build the tag from a stop
 * number.
 */
#pragma once
// Tags of trigger volumes and markers the game compares against (exact, case-sensitive).
#include <string>

namespace busline::tags {

// Comparison is exact, so this spelling must match the tag on the objects.
inline constexpr const char* Boundary = "boundry";
inline constexpr const char* Finish = "finish";
inline constexpr const char* GoodLuck = "goodluck";
inline constexpr const char* Enter = "enter";
inline constexpr const char* Exit = "exit";
inline constexpr const char* Arrow = "arrow";
// Capital F here, but lower case in "finish_35" below.
inline constexpr const char* Finish32 = "Finish_32";
inline constexpr const char* Fire = "fire";
inline constexpr const char* Gym = "gym";
inline constexpr const char* Alert = "alert";
inline constexpr const char* See1 = "see1";
inline constexpr const char* Stop = "stop";
inline constexpr const char* Finish35 = "finish_35";
inline constexpr const char* Hospital = "hospital";
inline constexpr const char* Carane = "carane";
inline constexpr const char* School = "school";
inline constexpr const char* Texi = "texi";
inline constexpr const char* Airport = "airport";
// A separate tag: whole strings are compared, so this one does not also match "airport".
inline constexpr const char* Airport2 = "airport2";
inline constexpr const char* Police = "police";
inline constexpr const char* Left = "LEFT";
inline constexpr const char* Right = "RIGHT";
inline constexpr const char* Tyre1 = "tyre1";
inline constexpr const char* Tyre2 = "tyre2";
inline constexpr const char* Tyre3 = "tyre3";
inline constexpr const char* Tyre4 = "tyre4";
// The same text as pick_point(1).
inline constexpr const char* PickPoint1 = "pickpoint1";
// The same text as destination(1).
inline constexpr const char* Destination1 = "destination1";


/// Pick-up tag of stop `stop` (1..10): "pickpoint1" … "pickpoint10".
inline std::string pick_point(int stop) { return "pickpoint" + std::to_string(stop); }
/// Drop-off tag of stop `stop` (1..10): "destination1" … "destination10".
inline std::string destination(int stop) { return "destination" + std::to_string(stop); }

}  // namespace busline::tags
