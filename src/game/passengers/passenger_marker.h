#pragma once
// Marks a passenger object in the driving scene; it has no behaviour of its own.
#include "engine/component.h"

namespace busline {

class PassengerMarker : public Component {};

}  // namespace busline
