/*
 * Registers the price that the garage shows and charges.
 */
#include "game/menus/VehicleProperty.h"

#include "engine/type_builder.h"

using namespace busline;

BUSLINE_COMPONENT(VehicleProperty) { t.field("Price", &VehicleProperty::Price); }
