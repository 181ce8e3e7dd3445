// Process-wide wheel flags of the parking bays.
#include "game/progress/process_flags.h"
#include "game/level/parking_bay_detector.h"

namespace busline {

// Defines the four wheel flags that all parking bays share and hands their addresses to
// ProcessFlags during static initialisation, so no explicit call is needed; the "stay" prefix
// repeats the detector's registered component name.
bool ParkingBayDetector::tyre1_in_bay = false, ParkingBayDetector::tyre2_in_bay = false, ParkingBayDetector::tyre3_in_bay = false, ParkingBayDetector::tyre4_in_bay = false;

namespace {
const bool registered = [] {
  ProcessFlags::add("stay.t1", &ParkingBayDetector::tyre1_in_bay);
  ProcessFlags::add("stay.t2", &ParkingBayDetector::tyre2_in_bay);
  ProcessFlags::add("stay.t3", &ParkingBayDetector::tyre3_in_bay);
  ProcessFlags::add("stay.t4", &ParkingBayDetector::tyre4_in_bay);
  return true;
}();
}  // namespace

}  // namespace busline
