// Process-wide wheel flags of the parking bays.
#include "game/progress/process_flags.h"
#include "game/results/stay.h"

namespace busline {

bool stay::t1 = false, stay::t2 = false, stay::t3 = false, stay::t4 = false;

namespace {
const bool registered = [] {
  ProcessFlags::add("stay.t1", &stay::t1);
  ProcessFlags::add("stay.t2", &stay::t2);
  ProcessFlags::add("stay.t3", &stay::t3);
  ProcessFlags::add("stay.t4", &stay::t4);
  return true;
}();
}  // namespace

}  // namespace busline
