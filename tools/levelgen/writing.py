"""JSON text as the project keeps it: level records laid out for reading, the driving scene one
object a line (so a change to a level is a short diff), and the result screen's reward lists."""
import json
import re

from .world import LevelError
from .records import rec_of
from .world import all_levels


def dumps(value, width=110, indent=0, lead=0, step=2):
    """JSON text that keeps a value on one line when it fits in `width` and otherwise puts each
    of its items on a line of its own; `lead` is what already stands on the first line."""
    flat = json.dumps(value, separators=(", ", ": "), ensure_ascii=False)
    if indent + lead + len(flat) <= width or not isinstance(value, (dict, list)) or not value:
        return flat
    pad = " " * (indent + step)
    if isinstance(value, dict):
        items = []
        for k, v in value.items():
            key = json.dumps(k, ensure_ascii=False) + ": "
            items.append(pad + key + dumps(v, width, indent + step, len(key), step))
        return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"
    items = [pad + dumps(v, width, indent + step, 0, step) for v in value]
    return "[\n" + ",\n".join(items) + "\n" + " " * indent + "]"


def compact(value):
    return json.dumps(value, separators=(", ", ": "), ensure_ascii=False)


def record_text(rec):
    """A level record as the files in assets/levels/ lay it out."""
    return dumps(rec, width=100) + "\n"


def scene_text(scene, width=160):
    """The scene with one object a line: its own fields and components, then its children on the
    lines below, indented one space a level. Components that do not fit on the line get one each."""
    lines = ['{"objects": [']

    def emit(o, depth, last):
        ind = " " * depth
        head = compact({k: v for k, v in o.items() if k not in ("components", "children")})[:-1]
        comps, kids = o.get("components"), o.get("children")
        end = "}" + ("" if last else ",")
        if comps:
            flat = compact(comps)
            if len(ind) + len(head) + len(flat) <= width:
                head += ', "components": ' + flat
            else:
                lines.append(ind + head + ', "components": [')
                for i, c in enumerate(comps):
                    lines.append(ind + "  " + compact(c) + ("," if i + 1 < len(comps) else ""))
                head = ind + " ]"
                ind = ""
        if kids:
            lines.append(ind + head + ', "children": [')
            for i, k in enumerate(kids):
                emit(k, depth + 1, i + 1 == len(kids))
            lines[-1] += "]" + end
        else:
            lines.append(ind + head + end)

    for i, o in enumerate(scene["objects"]):
        emit(o, 1, i + 1 == len(scene["objects"]))
    lines.append("]}")
    return "\n".join(lines) + "\n"


REWARDS = re.compile(r'("TOTAL_POINTS"\s*:\s*)\[[^\]]*\]')
KINDS = re.compile(r'("FINISH_KINDS"\s*:\s*)\[[^\]]*\]')


def result_scene(text):
    """The result screen's file with its reward list (index = level, 0 unused) taken from the records."""
    points = [0] + [rec_of(n)["reward"] for n in all_levels()]
    if len(REWARDS.findall(text)) != 1:
        raise LevelError("failcomplete.json: expected one \"TOTAL_POINTS\" list")
    text = REWARDS.sub(lambda m: m.group(1) + json.dumps(points), text)
    kinds = [""] + [finish_kind(rec_of(n)) for n in all_levels()]
    if len(KINDS.findall(text)) != 1:
        raise LevelError("failcomplete.json: expected one \"FINISH_KINDS\" list")
    return KINDS.sub(lambda m: m.group(1) + json.dumps(kinds), text)


def finish_kind(rec):
    """What the result screen says a level was won by."""
    if rec["finish"] != "finish":
        return rec["finish"]
    return "delivered" if "pick" in rec["events"] or rec.get("stops") else "route"
