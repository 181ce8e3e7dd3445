// Process-wide fields of the level controller.
#include "game/level/gameplay.h"
#include "game/progress/process_flags.h"

namespace busline {

CompRef<gameplay> gameplay::instance;
bool gameplay::fail = false;
bool gameplay::complete = false;
bool gameplay::ml1 = false;

namespace {
// The constant exists so that its initialiser runs during static initialisation, registering the
// flags by address; their static storage keeps those pointers valid afterwards.
const bool registered = [] {
  ProcessFlags::add("gameplay.fail", &gameplay::fail);
  ProcessFlags::add("gameplay.complete", &gameplay::complete);
  ProcessFlags::add("gameplay.ml1", &gameplay::ml1);
  return true;
}();
}  // namespace

}  // namespace busline
