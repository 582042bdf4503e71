#!/usr/bin/env python3
"""Writes the level content: tile, vehicle, level, effect and floating-text templates and their
catalogue, under content/. Run it after changing a shape here; the JSON it writes is committed.

Tile frame (see the track generator): +z is the direction of travel, y is up, and the root stands
at the tile's far end on the centre line at road height. The root carries the mesh collider the
generator measures (z-size = the tile's length L, exactly [-L, 0]) and the TrackAnchors the level
path runs through (near end first, ending at the root). Visible parts are procedural boxes,
cylinders and spheres on child objects.

    scripts/make_level_content.py            # writes into content/
    scripts/make_level_content.py --check    # exits 1 if content/ differs from what it would write
"""
import json
import math
import os
import sys

# The first key of every file written here, so a reader knows where to make a change.
GENERATED = "written by scripts/make_level_content.py: change that script and run it, not this file"

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content")

ROAD_WIDTH = 14.0          # the bull steers up to 5 either side of the centre line
HALF = ROAD_WIDTH / 2
HEIGHT_STEP = 18.285       # a curve tile climbs or falls this much over its length
STRAIGHT_LENGTH = 40.0
CURVE_LENGTH = 60.0
TURN_RADIUS = 30.0         # the generator's turned stretch starts 30 to the side
RAMP_LENGTH = 40.0
END_LENGTH = 30.0
ANCHOR_SPACING = 5.0
GROUND_WIDTH = 22.0
RAMP_HEIGHT = 2.0

# ---------------------------------------------------------------- JSON out


def num(x):
    r = round(float(x), 4)
    if r == 0:
        return "0"
    if r == int(r):
        return str(int(r))
    return ("%.4f" % r).rstrip("0")


def dumps(o, ind=0):
    sp = "  " * ind
    if isinstance(o, dict):
        if not o:
            return "{}"
        one = "{ " + ", ".join(json.dumps(k) + ": " + dumps(v, ind + 1) for k, v in o.items()) + " }"
        if "\n" not in one and len(one) + len(sp) < 120:
            return one
        return "{\n" + ",\n".join(sp + "  " + json.dumps(k) + ": " + dumps(v, ind + 1) for k, v in o.items()) + "\n" + sp + "}"
    if isinstance(o, list):
        if not o:
            return "[]"
        if all(isinstance(x, (int, float)) for x in o):
            return "[" + ", ".join(num(x) for x in o) + "]"
        one = "[" + ", ".join(dumps(x, ind + 1) for x in o) + "]"
        if "\n" not in one and len(one) + len(sp) < 120:
            return one
        return "[\n" + ",\n".join(sp + "  " + dumps(x, ind + 1) for x in o) + "\n" + sp + "]"
    if isinstance(o, bool):
        return "true" if o else "false"
    if isinstance(o, float):
        return num(o)
    return json.dumps(o)


# ---------------------------------------------------------------- building blocks


def renderer(mesh, material):
    return {"type": "MeshRenderer", "fields": {"mesh": mesh, "material": material}}


def part(name, mesh, material, position, size, rotation=(0, 0, 0)):
    o = {"name": name, "position": list(position)}
    if any(abs(a) > 1e-9 for a in rotation):
        o["rotation"] = list(rotation)
    o["scale"] = list(size)
    o["components"] = [renderer(mesh, material)]
    return o


def group(name, children, position=(0, 0, 0)):
    o = {"name": name}
    if any(abs(a) > 1e-9 for a in position):
        o["position"] = list(position)
    o["children"] = children
    return o


def ribbon_collider(left, right):
    """A mesh collider over a strip: left[i] and right[i] are the edges at step i."""
    vertices = []
    for a, b in zip(left, right):
        vertices += [list(a), list(b)]
    triangles = []
    for i in range(len(left) - 1):
        a, b, c, d = 2 * i, 2 * i + 1, 2 * i + 2, 2 * i + 3
        triangles += [a, b, d, a, d, c]
    return {"type": "MeshCollider", "fields": {"vertices": vertices, "triangles": triangles}}


def quad_collider(x0, x1, z0, z1, y=0.0):
    return ribbon_collider([(x0, y, z0), (x0, y, z1)], [(x1, y, z0), (x1, y, z1)])


def anchors(points):
    return {"type": "TrackAnchors", "fields": {"anchors": [list(p) for p in points]}}


def spawn_points(points_by_list):
    """PathSpawnPoints over child objects of a "Spawn Points" group; returns (component, group)."""
    children, fields = [], {}
    for list_name, positions in points_by_list.items():
        refs = []
        for i, p in enumerate(positions):
            name = "%s %d" % (list_name, i)
            children.append({"name": name, "position": list(p)})
            refs.append(name)
        fields[list_name] = refs
    return fields, group("Spawn Points", children)


def with_spawn_points(root, positions):
    fields, holder = spawn_points(positions)
    root["children"].append(holder)
    name = root["name"]
    root["components"].append({"type": "PathSpawnPoints", "fields": {
        k: ["%s/Spawn Points/%s" % (name, v) for v in refs] for k, refs in fields.items()}})


# ---------------------------------------------------------------- profiles along z


def smooth(t):
    t = min(max(t, 0.0), 1.0)
    return (1.0 - math.cos(math.pi * t)) / 2.0


def profile_points(length, height_at, spacing):
    n = max(1, int(round(length / spacing)))
    return [(0.0, height_at(-length + length * i / n), -length + length * i / n) for i in range(n + 1)]


def sloped_strip(name, material, profile, x_center, width, thickness, y_offset=0.0, overlap=0.15):
    """Boxes laid along a height profile (list of (x, y, z) on the centre line), one per step."""
    parts = []
    for i in range(len(profile) - 1):
        (_, y0, z0), (_, y1, z1) = profile[i], profile[i + 1]
        dz, dy = z1 - z0, y1 - y0
        length = math.hypot(dz, dy)
        nz, ny = -dy / length, dz / length  # the strip's up, in (z, y)
        cz = (z0 + z1) / 2 - nz * thickness / 2
        cy = (y0 + y1) / 2 - ny * thickness / 2 + y_offset
        pitch = -math.degrees(math.atan2(dy, dz))
        parts.append(part("%s %d" % (name, i), "box", material, (x_center, cy, cz), (width, thickness, length + overlap),
                          (pitch, 0, 0)))
    return parts


def merged(profile):
    """The profile with steps that run on in the same direction joined into one."""
    out = [profile[0]]
    for i in range(1, len(profile) - 1):
        a, b, c = out[-1], profile[i], profile[i + 1]
        s1 = (b[1] - a[1]) / (b[2] - a[2])
        s2 = (c[1] - b[1]) / (c[2] - b[2])
        if abs(s1 - s2) > 1e-6:
            out.append(b)
    out.append(profile[-1])
    return out


def road_dressing(profile, dashes=True):
    """Road, curbs, ground strips and centre-line dashes along a profile on the z axis."""
    dash_profile = profile
    profile = merged(profile)
    parts = sloped_strip("Road", "Road", profile, 0.0, ROAD_WIDTH, 0.5)
    for side, sx in (("Left", -1), ("Right", 1)):
        parts += sloped_strip("Curb %s" % side, "Curb", profile, sx * (HALF + 0.25), 0.5, 0.5, 0.2)
        parts += sloped_strip("Ground %s" % side, "Ground", profile, sx * (HALF + 0.5 + GROUND_WIDTH / 2), GROUND_WIDTH,
                              0.8, -0.1)
    if dashes:
        for i in range(0, len(dash_profile) - 1, 2):
            parts += sloped_strip("Line %d" % i, "RoadLine", dash_profile[i:i + 2], 0.0, 0.3, 0.02, 0.011, -2.2)
    return parts


def strip_edges(profile):
    return ([(-HALF, y, z) for (_, y, z) in profile], [(HALF, y, z) for (_, y, z) in profile])


# ---------------------------------------------------------------- straights


def straight_tile(look):
    L = STRAIGHT_LENGTH
    profile = profile_points(L, lambda z: 0.0, ANCHOR_SPACING)
    left, right = strip_edges(profile)
    children = [group("Road", road_dressing(profile))]
    if look == "lamps":
        lamps = []
        for i, z in enumerate((-30.0, -10.0)):
            for side, sx in (("L", -1), ("R", 1)):
                x = sx * (HALF + 1.2)
                lamps.append(part("Lamp Post %s%d" % (side, i), "cylinder", "Pipe", (x, 2.5, z), (0.25, 2.5, 0.25)))
                lamps.append(part("Lamp %s%d" % (side, i), "box", "Light", (x - sx * 0.8, 5.0, z), (1.8, 0.3, 0.6)))
        children.append(group("Lamps", lamps))
    elif look == "buildings":
        blocks = []
        spots = [(-1, -34, 9, 10, "Building"), (-1, -20, 13, 8, "BuildingAlt"), (-1, -7, 7, 11, "Building"),
                 (1, -33, 12, 9, "BuildingAlt"), (1, -19, 8, 12, "Building"), (1, -6, 15, 9, "BuildingAlt")]
        for i, (sx, z, h, depth, mat) in enumerate(spots):
            x = sx * (HALF + 3 + 4)
            blocks.append(part("Building %d" % i, "box", mat, (x, h / 2, z), (8, h, depth)))
        children.append(group("Buildings", blocks))
    else:  # trees
        trees = []
        for i, (sx, z) in enumerate([(-1, -33), (1, -26), (-1, -14), (1, -5)]):
            x = sx * (HALF + 4)
            trees.append(part("Trunk %d" % i, "cylinder", "Door", (x, 1.5, z), (0.5, 1.5, 0.5)))
            trees.append(part("Crown %d" % i, "sphere", "Ground", (x, 4.0, z), (3.2, 3.2, 3.2)))
        children.append(group("Trees", trees))
    root = {"name": "Straight " + look.capitalize(),
            "components": [ribbon_collider(left, right), anchors([p for p in profile])],
            "children": children}
    with_spawn_points(root, {"horns": [(-3, 1, -30), (3, 1, -12)], "humans": [(-4, 0, -24), (4, 0, -8)],
                             "destructables": [(-3, 0, -20), (3, 0, -32)], "spectators": [(-10, 0, -22), (10, 0, -16)]})
    return root


# ---------------------------------------------------------------- curves


def curve_tile(direction):
    L = CURVE_LENGTH
    sign = 1.0 if direction == "up" else -1.0
    height = lambda z: sign * HEIGHT_STEP * smooth((z + L) / L)
    profile = profile_points(L, height, ANCHOR_SPACING)
    left, right = strip_edges(profile)
    root = {"name": "Curve " + direction.capitalize(),
            "components": [ribbon_collider(left, right), anchors(profile)],
            "children": [group("Road", road_dressing(profile))]}
    with_spawn_points(root, {"horns": [(0, height(-20) + 1, -20)], "humans": [], "destructables": [],
                             "spectators": []})
    return root


# ---------------------------------------------------------------- turns


def turn_geometry(L, sign):
    """Centre-line points of a turn of z-length L: enters at (sign*30, 0, -L) heading -sign x,
    leaves (0, 0, 0) heading +z. Returns points and the arc's centre and radius."""
    R = TURN_RADIUS
    pts = []
    if L >= R:
        r, cz = R, -(L - R)  # arc from (30, -L) to (0, -(L-30)), then a run out along +z
        cx = sign * r
        for k in range(19):
            phi = math.radians(90 - 5 * k)
            pts.append((sign * (r - r * math.cos(phi)), 0.0, cz - r * math.sin(phi)))
        run = L - R
        n = int(math.ceil(run / ANCHOR_SPACING))
        for i in range(1, n + 1):
            pts.append((0.0, 0.0, cz + run * i / n))
    else:
        r = L  # a run in along -x from x = 30 to x = L, then an arc of radius L
        n = int(math.ceil((R - r) / ANCHOR_SPACING))
        for i in range(n):
            pts.append((sign * (R - (R - r) * i / n), 0.0, -L))
        cx, cz = sign * r, 0.0
        for k in range(19):
            phi = math.radians(90 - 5 * k)
            pts.append((sign * (r - r * math.cos(phi)), 0.0, -r * math.sin(phi)))
    return pts


def offset_line(points, offset):
    """Points moved sideways by `offset` (positive: to the right of the direction of travel)."""
    out = []
    for i, p in enumerate(points):
        a = points[max(i - 1, 0)]
        b = points[min(i + 1, len(points) - 1)]
        dx, dz = b[0] - a[0], b[2] - a[2]
        n = math.hypot(dx, dz)
        rx, rz = dz / n, -dx / n  # right of (dx, dz) seen from above: +z heading has +x on the right
        out.append((p[0] + rx * offset, p[1], p[2] + rz * offset))
    return out


def flat_strip(name, material, points, offset, width, thickness, turn_sign, y=0.0, every=1, overlap=0.2):
    """Boxes following a flat bend, shifted sideways by `offset` (positive to the right)."""
    line = offset_line(points, offset)
    radius = TURN_RADIUS - turn_sign * offset  # of the line the boxes follow; the bend's centre is on its inside
    parts = []
    for i in range(0, len(line) - 1, every):
        a, b = line[i], line[i + 1]
        dx, dz = b[0] - a[0], b[2] - a[2]
        chord = math.hypot(dx, dz)
        yaw = math.degrees(math.atan2(dx, dz))
        # A box's outer edge runs further round the bend than the line it follows: stretch to cover it.
        length = chord * (radius + width / 2) / radius
        parts.append(part("%s %d" % (name, i), "box", material, ((a[0] + b[0]) / 2, y - thickness / 2, (a[2] + b[2]) / 2),
                          (width, thickness, length + overlap), (0, yaw, 0)))
    return parts


def turn_tile(side):
    L = TURN_RADIUS
    sign = 1.0 if side == "right" else -1.0
    pts = turn_geometry(L, sign)
    # The road's outer half reaches past z = -L near the entry: the root measures a quad clipped
    # to [-L, 0]; the road's own floor is a child. The quad stops at the entry line (x = +-30), so
    # it never lies over the tile before the turn.
    lo, hi = (-HALF, TURN_RADIUS) if sign > 0 else (-TURN_RADIUS, HALF)
    left = offset_line(pts, -HALF)
    right = offset_line(pts, HALF)
    ground = HALF + 0.5 + GROUND_WIDTH / 2
    road = flat_strip("Road", "Road", pts, 0.0, ROAD_WIDTH, 0.5, sign)
    road += flat_strip("Curb Left", "Curb", pts, -(HALF + 0.25), 0.5, 0.3, sign, 0.2)
    road += flat_strip("Curb Right", "Curb", pts, HALF + 0.25, 0.5, 0.3, sign, 0.2)
    road += flat_strip("Ground Outer", "Ground", pts, -sign * ground, GROUND_WIDTH, 0.8, sign, -0.1)
    road += flat_strip("Ground Inner", "Ground", pts, sign * ground, GROUND_WIDTH, 0.8, sign, -0.1)
    road += flat_strip("Line", "RoadLine", pts, 0.0, 0.3, 0.02, sign, 0.011, every=2)
    floor = {"name": "Road Floor", "components": [ribbon_collider(left, right)]}
    root = {"name": "Turn " + side.capitalize(),
            "components": [quad_collider(lo, hi, -L, 0.0), anchors(pts)],
            "children": [group("Road", road), floor]}
    with_spawn_points(root, {"horns": [pts[9]], "humans": [], "destructables": [], "spectators": []})
    return root


# ---------------------------------------------------------------- ramp and end


def ramp_height(z):
    if z <= -30:
        return 0.0
    if z <= -18:
        return RAMP_HEIGHT * smooth((z + 30) / 12)
    if z <= -8:
        return RAMP_HEIGHT
    return RAMP_HEIGHT * (1 - smooth((z + 8) / 8))


def ramp_tile():
    L = RAMP_LENGTH
    profile = profile_points(L, ramp_height, 2.0)
    left, right = strip_edges(profile)
    flat = profile_points(L, lambda z: 0.0, ANCHOR_SPACING)
    ramp_parts = sloped_strip("Ramp", "Curb", [p for p in profile if -31 <= p[2] <= 0.1], 0.0, ROAD_WIDTH - 2, 0.5)
    children = [group("Road", road_dressing(flat)), group("Ramp", ramp_parts),
                {"name": "VehicleSpawnPoint", "position": [0, RAMP_HEIGHT, -13]}]
    return {"name": "Ramp",
            "components": [ribbon_collider(left, right), anchors(profile),
                           {"type": "Ramp", "fields": {"vehicleSpawnPoint": "Ramp/VehicleSpawnPoint"}}],
            "children": children}


def end_tile():
    L = END_LENGTH
    profile = profile_points(L, lambda z: 0.0, ANCHOR_SPACING)
    left, right = strip_edges(profile)
    arch = [part("Pillar Left", "box", "Finish", (-HALF - 1, 3, -6), (1, 6, 1)),
            part("Pillar Right", "box", "Finish", (HALF + 1, 3, -6), (1, 6, 1)),
            part("Banner", "box", "Finish", (0, 6.25, -6), (ROAD_WIDTH + 3, 1.5, 0.6))]
    for i in range(14):
        arch.append(part("Check %d" % i, "box", "Finish" if i % 2 == 0 else "Wheel", (-HALF + 0.5 + i, 0.01, -6),
                         (1, 0.02, 1)))
    children = [group("Road", road_dressing(profile)), group("Finish Arch", arch),
                {"name": "EndRunVolume", "position": [0, 2, -L + 1],
                 "components": [{"type": "BoxCollider", "fields": {"isTrigger": True, "size": [ROAD_WIDTH, 4, 2]}}]},
                {"name": "FinishPoint", "tag": "stopBull", "position": [0, 2, -6],
                 "components": [{"type": "BoxCollider", "fields": {"isTrigger": True, "size": [ROAD_WIDTH, 4, 1]}}]}]
    return {"name": "End", "components": [ribbon_collider(left, right), anchors(profile)], "children": children}


# ---------------------------------------------------------------- ramp vehicles


def wheels(length, width, radius, z_positions):
    out = []
    for i, z in enumerate(z_positions):
        for side, sx in (("L", -1), ("R", 1)):
            out.append(part("Wheel %s%d" % (side, i), "cylinder", "Wheel", (sx * (width / 2 - 0.15), radius, z),
                            (radius * 2, 0.2, radius * 2), (0, 0, 90)))
    return out


def vehicle(name, length, width, height, body_material, cabin):
    """A vehicle with its length along z and its pivot at its base."""
    body = [part("Body", "box", body_material, (0, 0.5 + (height - 0.5) / 2, 0), (width, height - 0.5, length))]
    if cabin:
        cz, cl, ch = cabin
        body.append(part("Cabin", "box", "Glass", (0, height + ch / 2 - 0.01, cz), (width * 0.9, ch, cl)))
    body += wheels(length, width, 0.5, (-length / 2 + 1.2, length / 2 - 1.2))
    return {"name": name, "tag": "Car",
            "components": [{"type": "BoxCollider", "fields": {"size": [width, height, length],
                                                              "center": [0, height / 2, 0]}}],
            "children": body}


# ---------------------------------------------------------------- levels


STRAIGHTS = ["tiles/straight_trees", "tiles/straight_lamps", "tiles/straight_buildings"]
VEHICLES = ["vehicles/truck", "vehicles/bus", "vehicles/car"]
GAPS = {0: 2}  # gaps only where every tile is straight: after a turn or a curve a gap breaks the track


def level(k):
    return {"name": "Level %d" % k,
            "components": [
                {"type": "LevelDifficulty"},
                {"type": "LevelManager", "fields": {
                    "currentLevel": k, "gapsCount": GAPS.get(k, 0),
                    "straightTiles": STRAIGHTS,
                    "curveUpTiles": ["tiles/curve_up"], "curveDownTiles": ["tiles/curve_down"],
                    "rightTurnTiles": ["tiles/turn_right"], "leftTurnTiles": ["tiles/turn_left"],
                    "endtile": "tiles/end", "rampTile": "tiles/ramp"}},
                {"type": "AllLevelObjects", "fields": {"rampVehicles": {"set1": VEHICLES}}}],
            "children": [{"name": "Path", "components": [{"type": "BezierPath"}, {"type": "TrackPathBuilder"}]}]
                        + (tutorial_stops("Level %d" % k) if k == 0 else [])}


# The first level teaches the game: tutorial stops ("Demo" trigger volumes across the road) at
# these distances down its track, one per panel of the tutorial (steer, smash, horns, rage).
TUTORIAL_STOPS = [30, 95, 165, 235]


def tutorial_stops(level_name):
    stops = [{"name": "Stop %d" % (i + 1), "tag": "Demo",
              "components": [{"type": "BoxCollider", "fields": {"isTrigger": True, "size": [ROAD_WIDTH + 4, 8, 2],
                                                                "center": [0, 3, 0]}}]}
             for i in range(len(TUTORIAL_STOPS))]
    return [{"name": "Tutorial Stops",
             "components": [{"type": "PathPlacement", "fields": {"path": level_name + "/Path", "distances": TUTORIAL_STOPS}}],
             "children": stops}]


# ---------------------------------------------------------------- effects


def particles(fields):
    base = {"duration": 0.2, "looping": False, "playOnAwake": True, "rate": 0, "spread": 180}
    base.update(fields)
    return {"type": "ParticleSystem", "fields": base}


def effect(name, main, children=()):
    return {"name": name, "components": [particles(main)],
            "children": [{"name": n, "components": [particles(f)]} for n, f in children]}


FIRE = {"burst": 40, "lifetime": [0.35, 0.8], "speed": [5, 11], "size": [0.9, 1.6], "endSize": 0.2,
        "startColor": [1, 0.85, 0.3], "endColor": [0.9, 0.2, 0.05, 0], "drag": 2.5, "additive": True}
SMOKE = {"burst": 14, "lifetime": [0.9, 1.5], "speed": [1.5, 3.5], "size": [1.4, 2.2], "endSize": 2.2,
         "startColor": [0.35, 0.33, 0.32, 0.8], "endColor": [0.2, 0.2, 0.2, 0], "drag": 1.0, "gravity": -1.5,
         "spread": 40}


def debris(color, count=20):
    return {"burst": count, "lifetime": [0.6, 1.1], "speed": [4, 9], "size": [0.25, 0.5], "endSize": 0.6,
            "startColor": color, "endColor": color[:3] + [0], "gravity": 14, "spread": 65}


EFFECTS = {
    "fx/explosion": effect("Explosion", FIRE, [("Smoke", SMOKE)]),
    "fx/car_explosion": effect("Car Explosion", dict(FIRE, burst=70, speed=[7, 15], size=[1.2, 2.2]),
                               [("Smoke", dict(SMOKE, burst=24)), ("Debris", debris([0.15, 0.14, 0.13, 1], 26))]),
    "fx/debris": effect("Debris", debris([0.62, 0.52, 0.4, 1])),
    "fx/person_hit": effect("Person Hit", {"burst": 18, "lifetime": [0.25, 0.5], "speed": [5, 9], "size": [0.3, 0.6],
                                           "endSize": 0.1, "startColor": [1, 1, 0.75], "endColor": [1, 0.9, 0.3, 0],
                                           "additive": True}),
    "fx/horn_pickup": effect("Horn Pickup", {"burst": 26, "lifetime": [0.4, 0.8], "speed": [3, 7], "size": [0.3, 0.6],
                                             "endSize": 0.2, "startColor": [1, 0.9, 0.35], "endColor": [1, 0.6, 0.1, 0],
                                             "spread": 35, "additive": True}),
    "fx/boxes": effect("Boxes", debris([0.8, 0.6, 0.36, 1], 22)),
}
EFFECT_ORDER = ["fx/explosion", "fx/car_explosion", "fx/debris", None, "fx/person_hit", "fx/horn_pickup", "fx/boxes"]

POPUP = {"name": "Popup Text", "components": [
    {"type": "TextMesh", "fields": {"text": "", "color": [0.35, 1, 0.35], "size": 1.6, "faceCamera": True}},
    {"type": "DamageTextProcedural", "fields": {"color_i": [0.35, 1, 0.35], "color_f": [0.35, 1, 0.35, 0],
                                                "fadeDuration": 1.0}}]}


# ---------------------------------------------------------------- out


def files():
    out = {}
    catalogue = {}

    def put(key, path, obj):
        catalogue[key] = path
        out[path] = dumps({"generated": GENERATED, "format": 1, "objects": [obj]}) + "\n"

    for look, key in zip(("trees", "lamps", "buildings"), STRAIGHTS):
        put(key, "templates/tiles/%s.json" % key.split("/")[1], straight_tile(look))
    put("tiles/curve_up", "templates/tiles/curve_up.json", curve_tile("up"))
    put("tiles/curve_down", "templates/tiles/curve_down.json", curve_tile("down"))
    put("tiles/turn_right", "templates/tiles/turn_right.json", turn_tile("right"))
    put("tiles/turn_left", "templates/tiles/turn_left.json", turn_tile("left"))
    put("tiles/ramp", "templates/tiles/ramp.json", ramp_tile())
    put("tiles/end", "templates/tiles/end.json", end_tile())
    put("vehicles/truck", "templates/vehicles/truck.json", vehicle("Truck", 9.0, 2.6, 3.2, "Truck", (3.3, 2.0, 0.8)))
    put("vehicles/bus", "templates/vehicles/bus.json", vehicle("Bus", 11.0, 2.7, 3.0, "CarYellow", (0.0, 10.0, 0.7)))
    put("vehicles/car", "templates/vehicles/car.json", vehicle("Car", 4.6, 2.0, 1.1, "Car", (-0.2, 2.4, 0.6)))
    for k in range(10):
        put("levels/level_%d" % k, "templates/levels/level_%d.json" % k, level(k))
    for key, obj in EFFECTS.items():
        put(key, "templates/%s.json" % key, obj)
    put("fx/popup_text", "templates/fx/popup_text.json", POPUP)
    out["catalogues/level.json"] = dumps({"generated": GENERATED, "template": catalogue}) + "\n"
    return out


def main():
    check = "--check" in sys.argv[1:]
    stale = []
    for rel, text in files().items():
        path = os.path.join(ROOT, rel)
        old = open(path).read() if os.path.exists(path) else None
        if old == text:
            continue
        stale.append(rel)
        if not check:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            open(path, "w").write(text)
    if check and stale:
        print("out of date: " + ", ".join(stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
