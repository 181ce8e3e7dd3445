"""The driving-scene generator: builds assets/scenes/gameplay.json (forty levels) and the reward
lists of failcomplete.json from the level records in assets/levels/. tools/make_gameplay_scene.py
is its command line.

Every level lies at its own place along x (level N at (N - 1) * 100 m) and keeps within 48 m of
it. Its road is a centre line drawn by a turtle from the record's "road" (straights and bends);
the bus keeps to the right-hand lane, whose waypoints are the level's "Route". Along the road sit
the level's volumes (stops, signs, alerts, cut-scene markers, finish or parking bay), walled in by
triggers tagged "boundry" with fences along them. Scenery of each mode stands in its environment
group, placed clear of every road, stop and sight.

Modules, from the bottom up (each imports only those above it):
    world        LevelError and shared numbers: level spacing, road widths, colours of each mode
    checks       each record field's type and range, a row a field
    records      reading the level records, their cross-checks; RECORDS, the ones being built
    objects      scene objects and common components (obj, mesh, box, trigger)
    layout       the road's centre line (Layout), places along it, events in metres
    road         asphalt, kerbs, walls, lane waypoints, volumes, bend signs, turn prompts
    scenery      buildings, trees, lamps, sights, the environment groups
    passengers   figures, walkers, the stop table's stops, passenger lists
    stops        halts, approach zones, the driving screen's goal list
    level        one level's root, built by the parts in LEVEL_PARTS
    buses        the seven buses from assets/buses.json: wheels, tyre triggers, collider, vehicle
    controllers  the level and stop controllers' components
    cutscenes    mission and stop cut scenes, placed by the records' "placements"
    hud          canvases: pedals, HUD, panels
    scene        the whole scene, top-level objects in the order of SECTIONS
    writing      JSON text: records, the scene one object a line, the result screen's lists
    cli          the command line
"""
