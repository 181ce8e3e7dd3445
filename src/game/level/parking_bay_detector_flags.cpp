// Process-wide wheel flags of the parking bays.
#include "game/progress/process_flags.h"
#include "game/level/parking_bay_detector.h"

namespace busline {

// One set for all bays: a tyre inside any bay sets its flag for every other, and each bay's
// start() clears all four.
bool ParkingBayDetector::t1 = false, ParkingBayDetector::t2 = false, ParkingBayDetector::t3 = false, ParkingBayDetector::t4 = false;

namespace {
// Evaluated at static initialization, only to register the addresses.
const bool registered = [] {
  ProcessFlags::add("stay.t1", &ParkingBayDetector::t1);
  ProcessFlags::add("stay.t2", &ParkingBayDetector::t2);
  ProcessFlags::add("stay.t3", &ParkingBayDetector::t3);
  ProcessFlags::add("stay.t4", &ParkingBayDetector::t4);
  return true;
}();
}  // namespace

}  // namespace busline
