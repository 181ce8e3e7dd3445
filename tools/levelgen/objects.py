"""Scene objects and the components most of them carry, as the scene files spell them."""
import math


def obj(name, components=None, children=None, pos=None, rot=None, scale=None, tag=None, active=True):
    o = {"name": name}
    if tag:
        o["tag"] = tag
    if not active:
        o["active"] = False
    if pos is not None:
        o["position"] = [round(v, 2) for v in pos]
    if rot is not None:
        o["rotation"] = [round(v, 1) for v in rot]
    if scale is not None:
        o["scale"] = [round(v, 2) for v in scale]
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def mesh(kind, color, emissive=False, shadow=False):
    # "box" is the renderer's default; leaving it out keeps the file (and its load) small.
    c = {"type": "MeshRenderer", "color": [round(v, 2) for v in color]}
    if kind != "box":
        c["mesh"] = kind
    if emissive:
        c["emissive"] = True
    if shadow:
        c["cast_shadow"] = True
    return c


def box(name, pos, scale, color, **kw):
    return obj(name, [mesh("box", color)], pos=pos, scale=scale, **kw)


def trigger(name, tag, pos, scale, color=None, extra=None, active=True):
    comps = [{"type": "BoxCollider", "isTrigger": True}]
    if color:
        comps.append(mesh("box", color, emissive=True))
    comps += extra or []
    return obj(name, comps, pos=pos, scale=scale, tag=tag, active=active)


def r3(v):
    return [round(a, 3) for a in v]


def look_rot(frm, to):
    """Rotation (pitch, yaw, 0) of a camera at `frm` looking at `to`."""
    dx, dy, dz = to[0] - frm[0], to[1] - frm[1], to[2] - frm[2]
    yaw = math.degrees(math.atan2(dx, dz))
    pitch = math.degrees(math.atan2(-dy, math.hypot(dx, dz)))
    return [round(pitch, 2), round(yaw, 2), 0]


def child(o, name):
    """The child of scene object `o` called `name`."""
    return [c for c in o["children"] if c["name"] == name][0]
