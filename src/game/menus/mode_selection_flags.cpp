// Process-wide flags of the mode selection.
#include "game/menus/mode_selection.h"
#include "game/progress/process_flags.h"

namespace busline {

bool ModeSelection::m1 = false, ModeSelection::m2 = false, ModeSelection::m3 = false, ModeSelection::m4 = false;

namespace {
// The initialiser runs the lambda while the program's statics are set up, so the flags are handed
// over by address without an explicit call; the bool only triggers it.
const bool registered = [] {
  ProcessFlags::add("modeselection.m1", &ModeSelection::m1);
  ProcessFlags::add("modeselection.m2", &ModeSelection::m2);
  ProcessFlags::add("modeselection.m3", &ModeSelection::m3);
  ProcessFlags::add("modeselection.m4", &ModeSelection::m4);
  return true;
}();
}  // namespace

}  // namespace busline
