"""Where the bus is held (stops, cut-scene markers, the fuel station): the approach zones that
slow it to walking pace before each, the driving screen's goal list, and the rule that a level's
finish lies beyond its last stop."""
from typing import NamedTuple

from .world import LevelError
from .road import volume
from .world import APPROACH, CATCH_HALF

HALT_TAGS = ("stop", "hospital", "carane", "school", "texi", "airport", "airport2", "police", "fire", "gym",
             "finish_35", "Finish_32")


class Halt(NamedTuple):
    """A place the bus is held (or a goal it drives to): its marker's path, metres along the road,
    the marker's depth along the road, the approach prompt and the marker's tag."""
    path: str
    s: float
    depth: float
    prompt: str
    tag: str


def holds_the_bus(tag):
    return tag.startswith("pickpoint") or tag.startswith("destination") or tag in HALT_TAGS


def halt_prompt(tag):
    if tag.startswith("pickpoint"):
        return "PASSENGERS WAITING - SLOWING FOR THE STOP"
    if tag.startswith("destination"):
        return "DESTINATION AHEAD - SLOWING FOR THE STOP"
    if tag == "Finish_32":
        return "FUEL STATION AHEAD - SLOWING DOWN"
    return "STOP AHEAD - SLOWING DOWN"


GOAL_WORDS = {  # tag: label on the driving screen, objective, what the player is told while held there
    "pickpoint": ("BUS STOP", "Pick up the passengers at the bus stop", "PASSENGERS BOARDING - PLEASE WAIT"),
    "destination": ("DESTINATION", "Take the passengers to their stop", "PASSENGERS GETTING OFF - PLEASE WAIT"),
    "finish": ("FINISH", "Drive to the finish", ""),
    "bay": ("PARKING BAY", "Park the bus in the marked bay", ""),
    "Finish_32": ("FUEL STATION", "Drive to the fuel station", ""),
    "finish_35": ("COACH PARK", "Drive to the coach park", ""),
    "stop": ("BUS STOP", "Stop at the bus stop", "BUS STOP - PLEASE WAIT"),
    "hospital": ("HOSPITAL", "Stop at the hospital", "AT THE HOSPITAL - PLEASE WAIT"),
    "carane": ("CRANE", "Stop at the crane site", "CRANE AT WORK - PLEASE WAIT"),
    "school": ("SCHOOL", "Stop at the school crossing", "CHILDREN CROSSING - PLEASE WAIT"),
    "texi": ("TAXI STAND", "Stop at the taxi stand", "AT THE TAXI STAND - PLEASE WAIT"),
    "airport": ("AIRPORT GATE", "Stop at the airport gate", "AT THE AIRPORT GATE - PLEASE WAIT"),
    "airport2": ("AIRPORT", "Stop at the airport", "AT THE AIRPORT - PLEASE WAIT"),
    "police": ("POLICE", "Stop for the police", "POLICE CHASE - PLEASE WAIT"),
    "fire": ("FIRE", "Stop at the fire", "FIRE CREW AT WORK - PLEASE WAIT"),
    "gym": ("GYM", "Stop at the gym", "AT THE GYM - PLEASE WAIT"),
}


def goal_words(tag):
    if tag.startswith("pickpoint"):
        return GOAL_WORDS["pickpoint"]
    if tag.startswith("destination"):
        return GOAL_WORDS["destination"]
    return GOAL_WORDS[tag]


def level_guide(goals):
    """The level's places in road order, for the driving screen's next-goal line and objective."""
    order = sorted(goals, key=lambda g: g.s)
    words = [goal_words(g.tag) for g in order]
    return {"type": "LevelGuide", "targets": [g.path for g in order], "labels": [w[0] for w in words],
            "objectives": [w[1] for w in words], "waits": [w[2] for w in words]}


def approach_zones(lay, halts):
    """A zone before each place the bus is held that brings it to walking pace: it ends at the
    marker's near face and starts APPROACH metres earlier, or just past the previous halt."""
    zones = []
    places = sorted(h.s for h in halts)
    for k, h in enumerate(sorted(halts, key=lambda h: h.s)):
        end = h.s - h.depth / 2
        start = max([end - APPROACH, 2.0] + [p + 2.0 for p in places if p < h.s - 0.01])
        if end - start < 4:
            continue
        zones.append(volume("Approach%d" % k, "approach", lay, (start + end) / 2, [2 * CATCH_HALF, 4, end - start],
                            extra=[{"type": "StopApproach", "stop": h.path, "prompt": "/HUD/StopPrompt",
                                    "message": h.prompt}]))
    return zones


def check_finish_beyond_stops(n, rec, ev, lay, halts):
    """A finish before a stop ends the level with that stop never served."""
    ends = {"finish": ev.get("finish"), "refuel": ev.get("finish32"), "parking": lay.length}
    end = ev["finish35"] if "finish35" in ev else ends[rec["finish"]]
    served = [h.s for h in halts if h.tag not in ("Finish_32", "finish_35")]
    if served and end is not None and end < max(served) + 12:
        raise LevelError("level %d: the finish at %.0f m comes before (or within a bus length of) a stop at %.0f m"
                         % (n, end, max(served)))
