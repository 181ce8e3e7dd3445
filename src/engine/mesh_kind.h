#pragma once
// The procedural meshes every drawn shape is made of.
#include <cstdint>

namespace busline {

enum class MeshKind : uint8_t {
  box,       ///< 1×1×1 cube centred on the origin.
  cylinder,  ///< Along y, radius 0.5, height 1, centred.
  wedge,     ///< Ramp in the unit cube: flat bottom, vertical back at z = +0.5, slope rising towards +z.
  plane,     ///< 1×1 on xz at y = 0, facing +y.
  capsule,   ///< Along y, radius 0.5, total height 2 (fits a 1×2×1 box), centred.
  sphere,    ///< Radius 0.5, centred.
  // Modelled shapes, in metres (drawn at scale 1); see platform/models.
  bus_city,
  bus_lowfloor,
  bus_articulated,
  bus_doubledecker,
  bus_coach,
  bus_minibus,
  bus_school,
  wheel,     ///< Tyre, rim and hub in the cylinder's unit size and axis.
  bus_door,  ///< A glazed door leaf, 0.06 × 2.2 × 0.9 m.
  torso,     ///< A person's hips to shoulders, 1 unit tall from y 0.
  limb,      ///< An arm or leg hanging 1 unit from its joint at y 0.
  building,       ///< The box with window grids (5 × 6) and shop fronts, for tall blocks.
  building_low,   ///< The same with 3 × 2 windows, for low ones.
  // Street furniture, in metres; see platform/models/street_models.
  street,         ///< 50 m of road edge: kerbs, edge lines, dashed centre line, paving flags (tinted).
  street_plain,   ///< The same without the centre line.
  street_bend,    ///< 10 m of one side (+x) of the same, for the pieces of a bend.
  zebra,          ///< A zebra crossing over the 9 m road, 3 m deep.
  street_lamp,    ///< A 6 m lamp post leaning over the road (+x); its lamp glows at night.
  bus_shelter,    ///< A glazed shelter with bench and a bus-stop sign, its open side to -x.
  road_sign,      ///< A post with a red-bordered warning triangle facing +z.
  asphalt,        ///< The box, its top shaded across as a worn road surface (tinted).
  // Road vehicles, in metres, on the ground, front +z; wheels are separate; see platform/models/vehicle_models.
  car_hatchback,  ///< A small five-door car.
  car_saloon,     ///< A saloon with a boot.
  taxi,           ///< The saloon with a lettered roof sign and a chequered band.
  police_car,     ///< The saloon with a light bar, a blue band and lettering.
  van,            ///< A long panel van with a raked screen and rear doors.
  ambulance,      ///< A van cab with a box body, beacons, red band and lettering.
  fire_engine,    ///< Cab, lockers with roller shutters, a ladder on the roof.
  fuel_tanker,    ///< A cab and a polished tank on a chassis with two rear axles.
  // Signs and street furniture, in metres, on the ground; see platform/models/sign_models.
  digit_0, digit_1, digit_2, digit_3, digit_4, digit_5, digit_6, digit_7, digit_8, digit_9,  ///< 1 m tall, facing +z (tinted)
  speed_sign,       ///< A post with a round speed-limit disc facing +z (its number is digits).
  sign_bend_left,   ///< The warning triangle with a bend arrow to the left.
  sign_bend_right,  ///< The same to the right.
  board_good_luck,  ///< A 4 × 2 m green board saying GOOD LUCK! both ways.
  board_park_1,     ///< A 1 × 1 m blue board saying P1 (P2, P3 the next two).
  board_park_2,
  board_park_3,
  board_turn_left,  ///< A 2 × 2 m blue board with a turn-left arrow.
  arrow_marker,     ///< A floating chevron pointing +z (tinted).
  finish_gantry,    ///< Posts at ±7.2 m and a chequered FINISH banner.
  pump_island,      ///< A fuel island with two pumps.
  bench,            ///< A park bench, seat to +z.
  litter_bin,       ///< A litter bin (tinted).
  bollard,          ///< A bollard (tinted, white band).
  tree_broad,       ///< A round-crowned tree (crown tinted).
  tree_conifer,     ///< A conifer (crown tinted).
  tree_birch,       ///< A birch: white trunk, narrow crown (tinted).
  name_plate_0, name_plate_1, name_plate_2, name_plate_3,  ///< Street-name plates on posts.
  // Buildings from parts, in metres, walls tinted; see platform/models/building_models.
  block_shops,    ///< Shops with awnings and lettered signs under three storeys of flats.
  block_flats,    ///< Six storeys of flats with balconies.
  block_offices,  ///< An office tower with ribbon windows.
  warehouse,      ///< A clad shed with roller doors and its name.
  factory,        ///< A brick hall under a saw-tooth roof.
  shop_low,       ///< A one-storey market with an awning.
  house,          ///< A two-storey house under a tiled roof.
  barn,           ///< A barn with big braced doors.
  // The sights the level texts speak of, in metres, fronts to -x; see platform/models/sight_models.
  hospital,          ///< White block, red crosses, lettering, an ambulance bay's canopy.
  school,            ///< Pitched roof, clock turret, lettered sign, yard railings.
  gym,               ///< A hall with a glass front under a big GYM sign.
  airport_terminal,  ///< Glass front under a lettered roof on columns.
  control_tower,     ///< Shaft, glazed cab and antenna.
  airliner,          ///< A parked airliner, nose +z, tail fin tinted.
  fuel_station,      ///< Canopy on posts, price sign and shop.
  tower_crane,       ///< Lattice mast, jib to -x, counter-jib with weights, cab and hook.
  building_site,     ///< Hoarding, a concrete frame going up, scaffolding, a site cabin.
};
inline constexpr int kMeshKindCount = 83;

/// The scene files' name of each mesh, in MeshKind order.
inline constexpr const char* kMeshNames[kMeshKindCount] = {
    "box",        "cylinder",    "wedge",       "plane",      "capsule", "sphere",   "bus_city",  "bus_lowfloor",
    "bus_articulated", "bus_doubledecker", "bus_coach", "bus_minibus", "bus_school", "wheel", "bus_door", "torso", "limb",
    "building", "building_low", "street", "street_plain", "street_bend", "zebra", "street_lamp", "bus_shelter",
    "road_sign",  "asphalt", "car_hatchback", "car_saloon", "taxi", "police_car", "van", "ambulance", "fire_engine",
    "fuel_tanker", "digit_0", "digit_1", "digit_2", "digit_3", "digit_4", "digit_5", "digit_6", "digit_7",
    "digit_8", "digit_9", "speed_sign", "sign_bend_left", "sign_bend_right", "board_good_luck", "board_park_1",
    "board_park_2", "board_park_3", "board_turn_left", "arrow_marker", "finish_gantry", "pump_island", "bench",
    "litter_bin", "bollard", "tree_broad", "tree_conifer", "tree_birch", "name_plate_0", "name_plate_1",
    "name_plate_2", "name_plate_3", "block_shops", "block_flats", "block_offices", "warehouse", "factory",
    "shop_low", "house", "barn", "hospital", "school", "gym", "airport_terminal", "control_tower", "airliner",
    "fuel_station", "tower_crane", "building_site"};

}  // namespace busline
