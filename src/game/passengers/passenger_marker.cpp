/*
 * Registers PassengerMarker under the name "passengers", with no fields or sequences described.
 */
#include "game/passengers/passenger_marker.h"

#include "engine/type_builder.h"

using namespace busline;

BUSLINE_COMPONENT_AS(PassengerMarker, "passengers") {}
