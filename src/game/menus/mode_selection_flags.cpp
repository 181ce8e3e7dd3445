// Process-wide flags of the mode selection.
#include "game/menus/mode_selection.h"
#include "game/progress/process_flags.h"

namespace busline {

bool ModeSelection::mode1_chosen = false, ModeSelection::mode2_chosen = false, ModeSelection::mode3_chosen = false, ModeSelection::mode4_chosen = false;

namespace {
// The lambda runs once, during static initialisation, and hands ProcessFlags the address of each
// flag under its name. The addresses stay valid for the whole run because the flags are static
// members.
const bool registered = [] {
  ProcessFlags::add("modeselection.m1", &ModeSelection::mode1_chosen);
  ProcessFlags::add("modeselection.m2", &ModeSelection::mode2_chosen);
  ProcessFlags::add("modeselection.m3", &ModeSelection::mode3_chosen);
  ProcessFlags::add("modeselection.m4", &ModeSelection::mode4_chosen);
  return true;
}();
}  // namespace

}  // namespace busline
