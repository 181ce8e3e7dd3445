/*
 * Registers the price tag component, binding its `price` member to the field name "Price".
 */
#include "game/menus/vehicle_property.h"

#include "engine/type_builder.h"

using namespace busline;

BUSLINE_COMPONENT(VehicleProperty) { t.field("Price", &VehicleProperty::price); }
