/*
 * Registers the passengers component with an empty description: no fields, no sequences.
 */
#include "game/passengers/passengers.h"

#include "engine/type_builder.h"

using namespace busline;

BUSLINE_COMPONENT(passengers) {}
