#pragma once
// The game's modelled meshes: seven buses, their wheel and door, and the parts of a person.
#include "platform/meshes.h"

namespace busline::model {

/// Outer measures of a bus model, metres, from its record in assets/buses.json (which the scene
/// generator and the garage read too).
struct BusMeasures {
  const char* mesh;   ///< the mesh renderer's name for it
  float length;       ///< along z, centred on the origin
  float height;       ///< roof above the ground
  float half_width;
  float door_z = 4;   ///< hinge of the front door; its leaf reaches 0.9 m forward, behind the windscreen
};
inline constexpr int kBusModels = 7;
const BusMeasures& bus_measures(int model);

MeshData make_bus(int model);
/// Radius 0.5, 1 wide along y, centred: it replaces the cylinder a wheel object was drawn with.
MeshData make_wheel(MeshDetail detail);
/// A folding door leaf, 0.06 × 2.2 × 0.9 m, centred.
MeshData make_bus_door();
/// A unit block (the box's size) whose walls are grids of `cols` × `rows` windows over a row of
/// shop fronts; window vertices have a = 128 and r = 255 where lit at night. Low detail is the block alone.
MeshData make_building(int cols, int rows, MeshDetail detail = MeshDetail::full);
/// A person's torso with hips, 1 m tall from the hips' bottom at y 0 (scaled per figure).
MeshData make_torso(MeshDetail detail = MeshDetail::full);
/// An arm or leg hanging from its joint at y 0 down to y -1, 0.25 thick (scaled per figure).
MeshData make_limb(MeshDetail detail);


// Street furniture (street_models.cpp). The road's centre line is x = 0, its surface y 0.04.
/// `length` m of road edge along z, centred: kerbs at |x| 4.5..4.75, edge lines, the paving
/// slabs out to 7.5 (tinted: the pavement's colour) and, with `centre_line`, 3 m white dashes.
/// Without `both_sides`, only the +x side (a bend's two sides differ in length).
MeshData make_street(float length, bool centre_line, bool both_sides = true);
/// White stripes across the road, 3 m along z, centred.
MeshData make_zebra();
/// The road's surface: the unit box of a road piece (scaled to the road's width and its length),
/// its top shaded across the road as worn asphalt is: darker where the wheels run, dustier at
/// the kerbs. The shading runs along the road, so stretching it with the piece is right.
MeshData make_asphalt();
/// Post at the origin, 6 m tall, arm and lamp reaching 1.4 m towards +x; the lamp's glass is
/// marked as a lit window (it glows at night).
MeshData make_street_lamp();
/// A shelter 4 m along z, 1.6 m deep (back wall at x +0.8, open towards -x), with a bus-stop
/// sign post at z +2.6 (tinted: the shelter's frame colour).
MeshData make_bus_shelter();
/// A 2.4 m post with a warning triangle facing +z.
MeshData make_road_sign();


// Road vehicles beside the buses (vehicle_models.cpp): origin on the road under the middle, front
// +z, body paint tinted (the instance's colour), glass, rubber and lamps their own. Headlamps are
// marked as lit windows (they glow at night). Wheels are separate objects (the `wheel` mesh) so
// they can turn; each model's measures say where they go.
enum class Vehicle : int { hatchback, saloon, taxi, police_car, van, ambulance, fire_engine, fuel_tanker };
inline constexpr int kVehicleModels = 8;

struct VehicleMeasures {
  const char* mesh;          ///< the mesh renderer's name for it
  float length;              ///< bumper to bumper along z, centred on the origin
  float half_width;          ///< mirrors included
  float height;              ///< to the top of the roof (sign, light bar or ladder)
  float sill;                ///< the body's underside above the road (the wheels show below it)
  float body_top;            ///< top of the lower body; above it only the cabin (or box body) stands
  float cabin_half_width;    ///< of what stands above body_top
  float cabin_back, cabin_front;  ///< z span of what stands above body_top
  float wheel_radius;
  float track;               ///< x of the wheels' centres (±)
  float front_axle, rear_axle;    ///< z of the axles
  float rear_axle2;          ///< z of a second rear axle, or 0 for none
  float mirror_y, mirror_z;  ///< the door mirrors' bottom and middle (0.16 m tall, out to half_width)
};
const VehicleMeasures& vehicle_measures(Vehicle v);
MeshData make_vehicle(Vehicle v, MeshDetail detail = MeshDetail::full);


// Signs and street furniture (sign_models.cpp), standing on the ground at the origin; faces with
// words or symbols face +z (both ways where a board is double-faced).
/// A digit 1 m tall centred on the origin, facing +z, in the instance's colour (line numbers,
/// speed limits: the scene puts one object a digit).
MeshData make_digit(int digit);
/// A 2.2 m post with a round speed-limit disc (red ring, white field) facing +z, its middle at
/// kSpeedSignY, its face at z 0.072; the number is the scene's digits.
inline constexpr float kSpeedSignY = 2.25f;
MeshData make_speed_sign();
/// The warning triangle of `make_road_sign` with a bend arrow turning to the reader's left or right.
MeshData make_bend_sign(bool left);
/// The level's boards, double-faced round their middle: "GOOD LUCK!" (4 × 2 m, green), the
/// parking markers P1 to P3 (1 × 1 m, blue) and the turn-left arrow (2 × 2 m, blue); 0.2 m thick.
enum class Board : int { good_luck, park_1, park_2, park_3, turn_left };
MeshData make_board(Board b);
/// A chevron 1.6 m long pointing +z, 0.24 m thick, centred (tinted; drawn lit).
MeshData make_arrow_marker();
/// Two posts at x ±7.2 m and a chequered banner between them (4.5 to 5.6 m up) saying FINISH both ways.
MeshData make_finish_gantry();
/// A fuel island along z (1.24 × 5.24 m) with two pumps whose screens glow at night.
MeshData make_pump_island();
/// A park bench 1.8 m along x, seat to +z; a litter bin (tinted) and a bollard (tinted, white band).
MeshData make_bench();
MeshData make_litter_bin();
MeshData make_bollard();
/// Trees on their trunk at the origin, crown tinted with the instance's green.
enum class TreeKind : int { broad, conifer, birch };
struct TreeMeasures {
  float trunk_radius, crown_bottom, crown_radius, height;
};
const TreeMeasures& tree_measures(TreeKind kind);
MeshData make_tree(TreeKind kind, MeshDetail detail);
/// A street-name plate on a 2.6 m post, its name both ways (one of four).
MeshData make_name_plate(int which);


// Buildings from parts (building_models.cpp), in metres, standing on the ground at the origin,
// walls tinted; their long sides (±x) face the street, with the awnings.
enum class BuildingKind : int { shops, flats, offices, warehouse, factory, shop_low, house, barn };
inline constexpr int kBuildingKinds = 8;
struct BuildingMeasures {
  const char* mesh;
  float w, h, d;  ///< the walls' footprint (x, z) and the roof's top
  float awning;   ///< how far the shop fronts' awnings reach out from the ±x walls
};
const BuildingMeasures& building_measures(BuildingKind kind);
MeshData make_building_kind(BuildingKind kind, MeshDetail detail);


// The sights the level texts speak of (sight_models.cpp), in metres, standing on the ground at the
// origin, drawn at scale 1; their fronts face -x (the road, for a sight on its right turned with
// it). Each is built on the boxes its measures list, which are also its static colliders (the scene
// generator writes the same numbers), so what the bus sees is what stops it. Far away only the
// boxes' masses are drawn.
enum class Sight : int {
  hospital,          ///< White block, red cross on the roof, lettering, ambulance bay canopy
  school,            ///< Pitched roof, clock turret, lettered sign over the door, yard railings
  gym,               ///< A hall with a glass front and a big lettered sign
  airport_terminal,  ///< Glass front under a lettered roof on columns
  control_tower,     ///< Shaft, glazed cab, antenna, base building
  airliner,          ///< A parked airliner, nose +z, tail fin in the instance's colour
  fuel_station,      ///< Canopy on four posts over the road and the pump, price sign, shop
  tower_crane,       ///< Lattice mast, jib reaching -x, counter-jib with weights, cab, hook
  building_site,     ///< Hoarding with a gate, a concrete frame going up, scaffolding, site cabin
};
inline constexpr int kSightModels = 9;
struct SightBox {
  float lo[3], hi[3];
};
inline constexpr int kMaxSightBoxes = 12;
struct SightMeasures {
  const char* mesh;
  int boxes;
  SightBox box[kMaxSightBoxes];  ///< the solid parts (the first is the main mass)
};
const SightMeasures& sight_measures(Sight s);
MeshData make_sight(Sight s, MeshDetail detail);

}  // namespace busline::model
