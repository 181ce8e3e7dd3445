// Process-wide flags of the mode selection.
#include "game/menus/modeselection.h"
#include "game/progress/process_flags.h"

namespace busline {

bool modeselection::m1 = false, modeselection::m2 = false, modeselection::m3 = false, modeselection::m4 = false;

namespace {
// A call cannot stand alone at namespace scope, so it initialises a constant. The addresses stay
// valid for the whole run because the flags are static members.
const bool registered = [] {
  ProcessFlags::add("modeselection.m1", &modeselection::m1);
  ProcessFlags::add("modeselection.m2", &modeselection::m2);
  ProcessFlags::add("modeselection.m3", &modeselection::m3);
  ProcessFlags::add("modeselection.m4", &modeselection::m4);
  return true;
}();
}  // namespace

}  // namespace busline
