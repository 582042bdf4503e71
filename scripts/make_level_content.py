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


# ---------------------------------------------------------------- the start apron

APRON_LENGTH = 200.0  # the road drawn behind the start, further than the start's camera looks back


def start_apron():
    """The road behind the track's start and under its first tile, drawn only: no collider, so
    nothing can reach it or stand on it. The camera looks back past the start while the run gets
    going, and the lobby is drawn before the level's tiles have arrived; without it both would show
    sky where the road should be. Under the first tile it is that tile's own dressing, part for
    part: the same faces in the same materials, so it cannot show through where both are drawn."""
    L = APRON_LENGTH + STRAIGHT_LENGTH
    road = road_dressing(profile_points(L, lambda z: 0.0, ANCHOR_SPACING))
    return {"name": "Start Apron", "children": [group("Road", road, (0, 0, STRAIGHT_LENGTH))]}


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
    with_population(root, straight_groups(look))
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
    with_population(root, curve_groups(height))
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
    with_population(root, turn_groups(pts))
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
    # A dark arch: the camera's finale passes under the banner, and the HUD's white and yellow
    # labels must stay readable over it.
    arch = [part("Pillar Left", "box", "FinishArch", (-HALF - 1, 3, -6), (1, 6, 1)),
            part("Pillar Right", "box", "FinishArch", (HALF + 1, 3, -6), (1, 6, 1)),
            part("Banner", "box", "FinishArch", (0, 6.25, -6), (ROAD_WIDTH + 3, 1.5, 0.6))]
    for i in range(14):
        arch.append(part("Check %d" % i, "box", "Finish" if i % 2 == 0 else "Wheel", (-HALF + 0.5 + i, 0.01, -6),
                         (1, 0.02, 1)))
    children = [group("Road", road_dressing(profile)), group("Finish Arch", arch),
                {"name": "EndRunVolume", "layer": END_OF_RUN_LAYER, "position": [0, 2, -L + 1],
                 "components": [{"type": "BoxCollider", "fields": {"isTrigger": True, "size": [ROAD_WIDTH, 4, 2]}},
                                {"type": "EndRunController"}]},
                {"name": "FinishPoint", "tag": "stopBull", "position": [0, 2, -6],
                 "components": [{"type": "BoxCollider", "fields": {"isTrigger": True, "size": [ROAD_WIDTH, 4, 1],
                                                                   "includeLayers": BULL_ONLY}}]}]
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


# ---------------------------------------------------------------- people
#
# A person: the root (tag "Human") with its body, capsule, animator and HumanAI; child 0 "Body"
# holds the renderer whose material stands for the whole figure (BodyParts lends it to the shirt
# parts on the bones); child 1 "Ragdoll" holds the bones, kinematic with their colliders off until
# death, joined by cone-twist joints at the shoulders, hips, spine and neck and hinges at the knees
# and elbows. Every bone is unscaled; its visible parts are scaled children.

LOOKS = {
    "a": {"shirt": "Shirt", "trousers": "Trousers", "hair": "Hair", "size": 1.0},
    "b": {"shirt": "ShirtAlt", "trousers": "TrousersLight", "hair": "HairBlond", "size": 0.9},
    "c": {"shirt": "ShirtGreen", "trousers": "Trousers", "hair": "Hair", "size": 1.08},
}


RAGDOLL_LAYER = 9  # content/physics/layers.json
BULL_LAYER = 8  # the bull's body and horns (content/templates/run/rig.json)
HEAVY_VEHICLE_LAYER = 10
END_OF_RUN_LAYER = 11  # the end-of-run volume
# What a runner's volume meets: only what reacts to it (the bull's body and horns and a shoved heavy
# vehicle knock the runner over, the end-of-run volume stops it). Against the road, parked props and
# other people it would only be examined at every step for nothing.
PERSON_VOLUME_MEETS = (1 << BULL_LAYER) | (1 << HEAVY_VEHICLE_LAYER) | (1 << END_OF_RUN_LAYER)
# What a volume meets that only the bull's body and horns react to (a fridge, a gas cylinder, a pipe
# stack, a horn pick-up, a door, the finish point...): against the road, flying props and fallen
# people it would only be examined at every step for nothing.
BULL_ONLY = 1 << BULL_LAYER


def bone(name, position, collider, joint, parts, children=()):
    comps = [{"type": "Rigidbody", "fields": {"isKinematic": True, "mass": 0.8, "continuousCollision": False}},
             dict(collider, enabled=False)]
    if joint:
        comps.append(joint)
    # Bones meet the world but not each other (layer "Ragdoll"): a pile of limp people costs a
    # fraction of the step, and a ragdoll's own limbs never snag on each other.
    return {"name": name, "layer": RAGDOLL_LAYER, "position": list(position), "components": comps,
            "children": list(parts) + list(children)}


def capsule(radius, height, center):
    return {"type": "CapsuleCollider", "fields": {"radius": radius, "height": height, "center": list(center)}}


def cone(anchor, axis, swing, twist):
    return {"type": "ConeTwistJoint", "fields": {"anchor": list(anchor), "axis": list(axis), "swingLimit1": swing,
                                                 "swingLimit2": swing, "twistLimit": twist}}


def hinge(anchor, lower, upper):
    return {"type": "HingeJoint", "fields": {"anchor": list(anchor), "axis": [1, 0, 0], "lowerLimit": lower,
                                             "upperLimit": upper}}


def person(name, look, ai):
    L = LOOKS[look]
    shirt, trousers = L["shirt"], L["trousers"]
    root = name
    rag = root + "/Ragdoll"
    shirt_parts = []

    def sp(path):
        shirt_parts.append(path)

    def arm(side, sx):
        up = "Arm" + side
        fore = "Forearm" + side
        sp("%s/Hips/Chest/%s/Sleeve" % (rag, up))
        return bone(up, (sx * 0.27, 0.16, 0), capsule(0.065, 0.34, (0, -0.14, 0)), cone((0, 0, 0), (0, -1, 0), 70, 30),
                    [part("Sleeve", "capsule", shirt, (0, -0.14, 0), (0.14, 0.17, 0.14))],
                    [bone(fore, (0, -0.3, 0), capsule(0.055, 0.32, (0, -0.14, 0)), hinge((0, 0, 0), -130, 0),
                          [part("Arm", "capsule", "Skin", (0, -0.12, 0), (0.11, 0.14, 0.11)),
                           part("Hand", "sphere", "Skin", (0, -0.28, 0), (0.12, 0.12, 0.12))])])

    def leg(side, sx):
        return bone("Thigh" + side, (sx * 0.1, -0.06, 0), capsule(0.085, 0.46, (0, -0.21, 0)),
                    cone((0, 0, 0), (0, -1, 0), 55, 20),
                    [part("Thigh", "capsule", trousers, (0, -0.21, 0), (0.17, 0.23, 0.17))],
                    [bone("Shin" + side, (0, -0.44, 0), capsule(0.07, 0.46, (0, -0.2, 0)), hinge((0, 0, 0), 0, 130),
                          [part("Shin", "capsule", trousers, (0, -0.2, 0), (0.14, 0.22, 0.14)),
                           part("Shoe", "box", "Shoe", (0, -0.44, 0.05), (0.13, 0.08, 0.26))])])

    sp(rag + "/Hips/Chest/Torso")
    head = bone("Head", (0, 0.36, 0), {"type": "SphereCollider", "fields": {"radius": 0.14, "center": [0, 0.1, 0]}},
                cone((0, 0, 0), (0, 1, 0), 35, 35),
                [part("Skull", "sphere", "Skin", (0, 0.1, 0), (0.26, 0.28, 0.26)),
                 part("Hair", "sphere", L["hair"], (0, 0.16, -0.02), (0.28, 0.2, 0.28)),
                 part("Nose", "box", "Skin", (0, 0.09, 0.13), (0.04, 0.06, 0.05))])
    chest = bone("Chest", (0, 0.1, 0), {"type": "BoxCollider", "fields": {"size": [0.42, 0.44, 0.24], "center": [0, 0.2, 0]}},
                 cone((0, 0, 0), (0, 1, 0), 25, 20),
                 [part("Torso", "box", shirt, (0, 0.2, 0), (0.42, 0.44, 0.24))],
                 [head, arm("L", -1), arm("R", 1)])
    hips = bone("Hips", (0, 0.95, 0), {"type": "BoxCollider", "fields": {"size": [0.36, 0.2, 0.22]}}, None,
                [part("Pelvis", "box", trousers, (0, 0, 0), (0.36, 0.2, 0.22))],
                [chest, leg("L", -1), leg("R", 1)])
    # Light and draggy: each frame's impulse of 5 (HumanAI's speed) settles at a run of about 7
    # units per second.
    comps = [{"type": "Rigidbody", "fields": {"mass": 3, "drag": 12, "constraints": "FreezeRotation",
                                              "isKinematic": not ai}},
             {"type": "CapsuleCollider", "fields": {"radius": 0.3, "height": 1.8, "center": [0, 0.9, 0]}},
             {"type": "Animator", "fields": {"controller": "person" if ai else "fan"}}]
    if ai:
        # The bull's body knows a person by a trigger volume: the solid capsule alone would only
        # shove the runner aside. The volume is a little wider than the capsule, so it is met first,
        # and starts a hand's breadth above the road, so that it does not touch the road the runner
        # stands on (a trigger pair the physics would otherwise keep examining at every step).
        comps.insert(2, {"type": "CapsuleCollider", "fields": {"isTrigger": True, "radius": 0.45, "height": 1.75,
                                                               "center": [0, 1.0, 0],
                                                               "includeLayers": PERSON_VOLUME_MEETS}})
        comps.append({"type": "HumanAI", "fields": {"thisAnimator": root, "hipsRb": rag + "/Hips"}})
    s = L["size"]
    return {"name": root, "tag": "Human", "scale": [s, s, s], "components": comps,
            "children": [{"name": "Body", "components": [
                {"type": "MeshRenderer", "fields": {"mesh": None, "material": shirt}},
                {"type": "BodyParts", "fields": {"parts": shirt_parts}}]},
                {"name": "Ragdoll", "children": [hips]}]}


def clip(tracks, length, loop=True):
    return {"length": length, "loop": loop,
            "tracks": [{"target": t, "property": p, "keys": [[round(k, 4), v] for k, v in keys]} for t, p, keys in tracks]}


def swing(amplitude, length, phase=0.0, offset=0.0, steps=8):
    return [(length * i / steps, round(offset + amplitude * math.sin(2 * math.pi * i / steps + phase), 3))
            for i in range(steps + 1)]


B = "Ragdoll/Hips"
PERSON_CLIPS = {
    "person/run": clip([
        (B, "localPosition.y", [(t, 0.95 + 0.05 * abs(v)) for t, v in swing(1, 0.5)]),
        (B + "/Chest", "localEulerAngles.x", [(0, 12), (0.5, 12)]),
        (B + "/ThighL", "localEulerAngles.x", swing(-40, 0.5)),
        (B + "/ThighR", "localEulerAngles.x", swing(40, 0.5)),
        (B + "/ThighL/ShinL", "localEulerAngles.x", swing(35, 0.5, math.pi / 2, 40)),
        (B + "/ThighR/ShinR", "localEulerAngles.x", swing(-35, 0.5, math.pi / 2, 40)),
        (B + "/Chest/ArmL", "localEulerAngles.x", swing(45, 0.5)),
        (B + "/Chest/ArmR", "localEulerAngles.x", swing(-45, 0.5)),
        (B + "/Chest/ArmL/ForearmL", "localEulerAngles.x", [(0, -70), (0.5, -70)]),
        (B + "/Chest/ArmR/ForearmR", "localEulerAngles.x", [(0, -70), (0.5, -70)])], 0.5),
    "person/idle": clip([
        (B + "/Chest", "localEulerAngles.x", [(0, 0), (1, 3), (2, 0)]),
        (B + "/Chest/Head", "localEulerAngles.y", [(0, -15), (1, 15), (2, -15)]),
        (B + "/Chest/ArmL", "localEulerAngles.z", [(0, -8), (2, -8)]),
        (B + "/Chest/ArmR", "localEulerAngles.z", [(0, 8), (2, 8)])], 2.0),
    "person/cheer": clip([
        (B, "localPosition.y", [(0, 0.95), (0.2, 1.08), (0.4, 0.95), (0.6, 0.95)]),
        (B + "/Chest/ArmL", "localEulerAngles.z", [(0, -150), (0.3, -170), (0.6, -150)]),
        (B + "/Chest/ArmR", "localEulerAngles.z", [(0, 150), (0.3, 170), (0.6, 150)]),
        (B + "/Chest/ArmL/ForearmL", "localEulerAngles.x", [(0, -20), (0.3, -40), (0.6, -20)]),
        (B + "/Chest/ArmR/ForearmR", "localEulerAngles.x", [(0, -20), (0.3, -40), (0.6, -20)])], 0.6),
    "gate_up": clip([("Arm", "localEulerAngles.z", [(0, 0), (0.5, 80)])], 0.5, False),
}

PERSON_CONTROLLERS = {
    "person": {"initial": "Idle",
               "states": [{"name": "Idle", "clip": "person/idle"}, {"name": "Run", "clip": "person/run"}],
               # "Run" comes every frame a person runs: only a standing person starts the clip anew.
               "transitions": [{"from": "Idle", "to": "Run", "trigger": "Run"}, {"from": "Run", "to": "Idle", "trigger": "Idle"}]},
    "fan": {"initial": "Cheer",
                  "states": [{"name": "Cheer", "clip": "person/cheer"}, {"name": "Idle", "clip": "person/idle"}],
                  "transitions": [{"from": "*", "to": "Idle", "trigger": "Idle"}]},
    "gate": {"initial": "Down", "states": [{"name": "Down"}, {"name": "Up", "clip": "gate_up"}],
             "transitions": [{"from": "Down", "to": "Up", "trigger": "run"}]},
}


# ---------------------------------------------------------------- props
#
# Bright primitives, each template with the tag and the components its rules look for.


# Volumes across the road start 0.8 above it: the bull's body runs through them, while people's
# feeler rays (0.5 above their feet) pass underneath instead of turning them round in front of it.
VOLUME_Y = 2.3


def body(mass, **extra):
    f = {"mass": mass}
    f.update(extra)
    return {"type": "Rigidbody", "fields": f}


def box_collider(size, center=(0, 0, 0), trigger=False, meets=None):
    f = {"size": list(size)}
    if any(center):
        f["center"] = list(center)
    if trigger:
        f["isTrigger"] = True
    if meets is not None:
        f["includeLayers"] = meets
    return {"type": "BoxCollider", "fields": f}


def piece(name, mesh, material, position, size, mass=0.6, life=3.0, rotation=(0, 0, 0), scatter="BrokenPart"):
    o = part(name, mesh, material, position, size, rotation)
    o["components"] += [body(mass), box_collider((1, 1, 1)), {"type": scatter}, {"type": "DestroyObject", "fields": {"time": life}}]
    return o


def light_prop(name, kind):
    if kind == "cone":
        parts = [part("Cone", "cone", "Cone", (0, 0.45, 0), (0.6, 0.9, 0.6)),
                 part("Stripe", "cylinder", "Finish", (0, 0.45, 0), (0.42, 0.06, 0.42)),
                 part("Foot", "box", "Cone", (0, 0.04, 0), (0.7, 0.08, 0.7))]
        col = box_collider((0.7, 0.9, 0.7), (0, 0.45, 0))
    elif kind == "bin":
        parts = [part("Bin", "cylinder", "Bin", (0, 0.5, 0), (0.7, 0.5, 0.7)),
                 part("Lid", "cylinder", "BinLid", (0, 1.03, 0), (0.76, 0.04, 0.76))]
        col = box_collider((0.7, 1.06, 0.7), (0, 0.53, 0))
    else:
        parts = [part("Barrel", "cylinder", "Barrel", (0, 0.6, 0), (0.8, 0.6, 0.8)),
                 part("Hoop", "cylinder", "Pipe", (0, 0.8, 0), (0.84, 0.04, 0.84)),
                 part("Hoop Low", "cylinder", "Pipe", (0, 0.35, 0), (0.84, 0.04, 0.84))]
        col = box_collider((0.8, 1.2, 0.8), (0, 0.6, 0))
    return {"name": name, "tag": "Fly", "components": [body(1.0), col], "children": parts}


def gas_cylinder():
    """The cylinder (tag "Gas") stands on a holder: its renderer is its own, scaled uniformly, and
    its first child, the burst, undoes that scale so that the shards keep their sizes."""
    k = 0.7
    shards = [piece("Shard %d" % i, "box", "Gas" if i % 2 else "Fire", (0.3 * math.cos(i), 0.2 * i - 0.5, 0.3 * math.sin(i)),
                    (0.25, 0.25, 0.25), life=2.0) for i in range(6)]
    cylinder = {"name": "Gas Cylinder", "tag": "Gas", "position": [0, k, 0], "scale": [k, k, k],
                "components": [body(3.0, isKinematic=True), renderer("cylinder", "Gas"),
                               {"type": "CapsuleCollider", "fields": {"isTrigger": True, "radius": 0.6, "height": 2.2,
                                                                      "includeLayers": BULL_ONLY}}],
                "children": [{"name": "Burst", "active": False, "scale": [1 / k] * 3, "children": shards},
                             part("Valve", "box", "Pipe", (0, 1.15, 0), (0.4, 0.3, 0.4))]}
    return {"name": "Gas", "children": [cylinder]}


def car_prop(name, material):
    v = vehicle(name, 4.4, 2.0, 1.1, material, (-0.2, 2.3, 0.6))
    v["components"].insert(0, body(2.0))
    return v


def heavy_vehicle(name, length, width, height, material, cabin):
    v = vehicle(name, length, width, height, material, cabin)
    v["tag"] = "HeavyVehicle"
    v["layer"] = HEAVY_VEHICLE_LAYER
    v["components"] = [body(100.0), v["components"][0],
                       box_collider((width + 0.6, height, length + 0.6), (0, height / 2, 0), trigger=True),
                       {"type": "HeavyVehicle"}, {"type": "ForceTesting"}]
    return v


def fridge():
    return {"name": "Fridge", "tag": "Fridge",
            "components": [body(2.0), box_collider((1.2, 2.0, 1.0), (0, 1.0, 0), trigger=True, meets=BULL_ONLY)],
            "children": [{"name": "Shell", "components": [box_collider((1.0, 1.9, 0.8), (0, 0.95, 0))]},
                         part("Cabinet", "box", "Fridge", (0, 0.95, 0), (1.0, 1.9, 0.8)),
                         part("Handle", "box", "Pipe", (0.35, 1.3, 0.42), (0.08, 0.5, 0.06)),
                         part("Seam", "box", "Pipe", (0, 1.25, 0.405), (0.98, 0.03, 0.01))]}


def pipe_stack():
    """A big pipe (tag "Pipe") lying along the road on a holder; its first child holds the loose
    pieces, rotated and scaled back so that they lie in the holder's own frame."""
    k = 1.4
    pieces = []
    for i, (x, y) in enumerate([(-0.55, -0.35), (0.55, -0.35), (0, 0.25), (0, -0.35)]):
        o = part("Pipe %d" % i, "cylinder", "PipeBright", (x, y, 0.9 * (i - 1.5)), (0.6, 0.7, 0.6), (90, 0, 0))
        o["components"] += [body(1.0), {"type": "CapsuleCollider", "fields": {"radius": 0.5, "height": 2.0}}]
        pieces.append(o)
    pipe = {"name": "Pipe Stack", "tag": "Pipe", "position": [0, k / 2, 0], "rotation": [90, 0, 0], "scale": [k, k, k],
            "components": [box_collider((1.1, 2.0, 1.1), trigger=True, meets=BULL_ONLY), renderer("cylinder", "PipeBright")],
            "children": [{"name": "Pieces", "active": False, "rotation": [-90, 0, 0], "scale": [1 / k] * 3,
                          "children": pieces}]}
    return {"name": "Pipes", "children": [pipe, part("Chock", "box", "Crate", (0, 0.15, 0), (1.6, 0.3, 0.4))]}


def box_stack():
    boxes = []
    for i in range(9):
        x, y = (i % 3 - 1) * 0.9, 0.45 + (i // 3) * 0.9
        o = part("Box %d" % i, "box", "Box" if i % 2 == 0 else "BoxAlt", (x, y, 0), (0.85, 0.85, 0.85))
        o["components"] += [body(0.5, isKinematic=True), box_collider((1, 1, 1))]
        boxes.append(o)
    return {"name": "Box Stack", "components": [box_collider((3.0, 2.8, 1.4), (0, 1.35, 0), trigger=True, meets=BULL_ONLY),
                                                {"type": "Destroyable"}], "children": boxes}


def stall():
    whole = {"name": "Whole", "tag": "dObject", "components": [box_collider((3.0, 2.4, 1.6), (0, 1.2, 0))],
             "children": [part("Counter", "box", "Stall", (0, 0.6, 0), (3.0, 1.2, 1.4)),
                          part("Awning", "box", "Awning", (0, 2.3, 0.2), (3.2, 0.15, 1.8), (-10, 0, 0)),
                          part("Pole L", "cylinder", "Pipe", (-1.4, 1.7, -0.6), (0.1, 0.6, 0.1)),
                          part("Pole R", "cylinder", "Pipe", (1.4, 1.7, -0.6), (0.1, 0.6, 0.1)),
                          part("Melon 0", "sphere", "Ground", (-0.8, 1.4, 0.2), (0.5, 0.5, 0.5)),
                          part("Melon 1", "sphere", "Fire", (0.6, 1.4, 0.1), (0.45, 0.45, 0.45))]}
    pieces = [piece("Plank %d" % i, "box", "Stall" if i % 3 else "Awning", ((i % 4 - 1.5) * 0.7, 0.4 + (i // 4) * 0.6, 0),
                    (0.7, 0.25, 1.2)) for i in range(8)]
    return {"name": "Market Stall", "components": [
        {"type": "DestructableObejct", "fields": {"piecesObject": "Market Stall/Broken", "mainObject": "Market Stall/Whole"}}],
        "children": [whole, {"name": "Broken", "active": False, "children": pieces}]}


def rumble_strip():
    bars = [part("Bar %d" % i, "box", "Finish" if i % 2 == 0 else "Car", (0, 0.03, -1 + 0.5 * i), (ROAD_WIDTH - 1, 0.06, 0.25))
            for i in range(5)]
    return {"name": "Rumble Strip", "tag": "Vibrate",
            "components": [box_collider((ROAD_WIDTH, 3, 2.6), (0, VOLUME_Y, 0), trigger=True, meets=BULL_ONLY)], "children": bars}


def horn_pickup():
    return {"name": "Horn Pickup", "tag": "Horn",
            "components": [{"type": "SphereCollider", "fields": {"isTrigger": True, "radius": 0.9, "center": [0, 1.2, 0],
                                                                  "includeLayers": BULL_ONLY}}],
            "children": [{"name": "Spin", "position": [0, 1.2, 0], "rotation": [0, 0, 90],
                          "components": [{"type": "Gear"}],
                          "children": [part("Horn L", "cone", "Pickup", (0, 0, -0.3), (0.3, 0.8, 0.3), (0, 0, 0)),
                                       part("Horn R", "cone", "Pickup", (0, 0, 0.3), (0.3, 0.8, 0.3), (0, 0, 0)),
                                       part("Ring", "cylinder", "Light", (0, 0, 0), (0.9, 0.05, 0.9), (0, 0, 90))]}]}


# A door blocks one half of the road from the kerb to 1.4 off the centre line: the bull running
# straight or on the other half passes it; steering into that half outside rage ends the run.
DOOR_WIDTH = 5.6
DOOR_X = HALF - DOOR_WIDTH / 2


# Doors end a run outside rage, so they look it: red planks or a steel sheet with its ribs on the
# side the bull runs at (-z), and a band of yellow and black hazard stripes across the face.
def hazard_band(width, y, z, count=9):
    step = width / count
    return [part("Hazard %d" % i, "box", "Hazard" if i % 2 == 0 else "HazardDark",
                 (-width / 2 + step * (i + 0.5), y, z), (step, 0.45, 0.06), (0, 0, 0)) for i in range(count)]


def wooden_door():
    planks = [part("Plank %d" % i, "box", "DoorDanger" if i % 2 == 0 else "DoorDangerLight", (-2.25 + 0.9 * i, 1.8, 0), (0.85, 3.6, 0.3))
              for i in range(6)]
    cubes = [piece("Cube %d" % i, "box", "Door" if i % 2 == 0 else "DoorLight", (-2.25 + 0.9 * (i % 6), 0.6 + 1.2 * (i // 6), 0),
                   (0.8, 1.1, 0.3), life=3.0) for i in range(18)]
    return {"name": "Wooden Door", "children": [
        {"name": "Door", "components": [
            {"type": "HitDoor", "fields": {"Cubes": "Wooden Door/Cubes"}}, box_collider((DOOR_WIDTH, 3.6, 0.6), (0, 1.8, 0), trigger=True, meets=BULL_ONLY)],
         "children": planks + [part("Beam", "box", "DoorDark", (0, 2.9, -0.2), (5.4, 0.3, 0.1)),
                               part("Beam Low", "box", "DoorDark", (0, 0.9, -0.2), (5.4, 0.3, 0.1))]
                     + hazard_band(5.4, 1.9, -0.2)},
        {"name": "Cubes", "active": False, "children": cubes},
        part("Post L", "box", "DoorDark", (-2.85, 2.0, 0), (0.3, 4.0, 0.5)),
        part("Post R", "box", "DoorDark", (2.85, 2.0, 0), (0.3, 4.0, 0.5))]}


def metal_door():
    whole = {"name": "Whole", "children": [part("Sheet", "box", "Metal", (0, 1.8, 0), (5.4, 3.6, 0.2))] +
             [part("Rib %d" % i, "box", "MetalDark", (-2.0 + 1.0 * i, 1.8, -0.16), (0.22, 3.5, 0.14)) for i in range(5)] +
             hazard_band(5.4, 3.2, -0.26) + hazard_band(5.4, 0.5, -0.26)}
    broken = {"name": "Broken", "active": False, "children": [
        piece("Sheet %d" % i, "box", "Metal" if i % 2 == 0 else "MetalDark", (-2.0 + 1.33 * (i % 4), 0.9 + 1.8 * (i // 4), 0),
              (1.3, 1.7, 0.2), mass=1.0) for i in range(8)]}
    return {"name": "Metal Door",
            "components": [{"type": "MetalDoorController"}, box_collider((DOOR_WIDTH, 3.6, 0.6), (0, 1.8, 0), trigger=True, meets=BULL_ONLY)],
            "children": [whole, broken, part("Frame", "box", "MetalDark", (0, 3.75, 0), (5.8, 0.3, 0.4))]}


BARN_X = HALF + 4.5  # a barn stands this far left of the centre line; its volume spans the road


def exit_door():
    """A barn beside the road whose door swings open once the bull has run past its volume."""
    return {"name": "Barn", "components": [
        {"type": "OpenDoor", "fields": {"doorAnimator": "Barn/Hinge"}},
        box_collider((ROAD_WIDTH, 3, 2), (BARN_X, VOLUME_Y, 0), trigger=True, meets=BULL_ONLY)],
        "children": [part("Barn", "box", "Barn", (0, 2.5, 0), (4, 5, 6)),
                     part("Roof", "box", "DoorDark", (0, 5.2, 0), (4.4, 0.4, 6.4)),
                     {"name": "Hinge", "position": [2.1, 0, 1.4], "components": [{"type": "Animator", "fields": {"controller": "door"}}],
                      "children": [part("Door", "box", "DoorLight", (0, 1.6, -1.4), (0.15, 3.2, 2.8))]}]}


def gear_prop():
    teeth = [part("Tooth %d" % i, "box", "Pickup", (0, 1.5 * math.cos(i * math.pi / 4), 1.5 * math.sin(i * math.pi / 4)),
                  (0.3, 0.5, 0.5), (-i * 45, 0, 0)) for i in range(8)]
    return {"name": "Gear", "children": [
        part("Post", "box", "MetalDark", (0, 2, 0), (0.4, 4, 0.4)),
        {"name": "Wheel", "position": [0.4, 4, 0], "components": [{"type": "Gear"}],
         "children": [part("Disc", "cylinder", "Metal", (0, 0, 0), (2.6, 0.15, 2.6), (0, 0, 90))] + teeth}]}


def start_gate():
    """A boom gate beside the road; the volume across the road sends it "run" and the arm lifts."""
    return {"name": "Start Gate", "components": [
        {"type": "StartRun", "fields": {"anim": "Start Gate/Gate"}},
        box_collider((ROAD_WIDTH, 3, 1.5), (0, VOLUME_Y, 0), trigger=True, meets=BULL_ONLY)],
        "children": [{"name": "Gate", "position": [-HALF - 1.5, 0, 0], "components": [{"type": "Animator", "fields": {"controller": "gate"}}],
                      "children": [part("Pillar", "box", "Finish", (0, 0.7, 0), (0.5, 1.4, 0.5)),
                                   {"name": "Arm", "position": [0, 1.2, 0], "children": [
                                       part("Boom", "box", "Car", (1.8, 0, 0), (3.6, 0.15, 0.15)),
                                       part("Stripe", "box", "Finish", (2.6, 0, 0), (0.5, 0.16, 0.16))]}]}]}


PROPS = {
    "people/person_a": lambda: person("Person A", "a", True),
    "people/person_b": lambda: person("Person B", "b", True),
    "people/person_c": lambda: person("Person C", "c", True),
    "people/fan_a": lambda: person("Spectator A", "a", False),
    "people/fan_b": lambda: person("Spectator B", "b", False),
    "people/fan_c": lambda: person("Spectator C", "c", False),
    "props/cone": lambda: light_prop("Cone", "cone"),
    "props/bin": lambda: light_prop("Bin", "bin"),
    "props/barrel": lambda: light_prop("Barrel", "barrel"),
    "props/gas_cylinder": gas_cylinder,
    "props/car": lambda: car_prop("Parked Car", "CarBlue"),
    "props/truck": lambda: heavy_vehicle("Truck", 9.0, 2.6, 3.2, "Truck", (3.3, 2.0, 0.8)),
    "props/bus": lambda: heavy_vehicle("Bus", 11.0, 2.7, 3.0, "CarYellow", (0.0, 10.0, 0.7)),
    "props/fridge": fridge,
    "props/pipe_stack": pipe_stack,
    "props/box_stack": box_stack,
    "props/stall": stall,
    "props/rumble_strip": rumble_strip,
    "props/horn": horn_pickup,
    "props/wooden_door": wooden_door,
    "props/metal_door": metal_door,
    "props/exit_door": exit_door,
    "props/gear": gear_prop,
    "props/start_gate": start_gate,
}


# ---------------------------------------------------------------- population
#
# Each tile template carries a PathSingleSpawnPoints over a "Population" holder: several groups,
# inactive in the template, of which each copy switches one on. Doors stand on one half of the
# road, so that outside rage the bull can steer round them on the other half.


def placed(key, name, position, yaw=0):
    o = {"template": key, "name": name, "position": list(position)}
    if yaw:
        o["rotation"] = [0, yaw, 0]
    return o


def with_population(root, groups):
    """`groups` is a list of lists of placed templates; each becomes an inactive group."""
    name = root["name"]
    holder = {"name": "Population", "children": []}
    for i, members in enumerate(groups):  # named after the tile, so a copy shows which it is
        holder["children"].append({"name": "%s Group %d" % (name, i), "active": False, "children": members})
    root["children"].append(holder)
    root["components"].append({"type": "PathSingleSpawnPoints", "fields": {
        "objectSets": ["%s/Population/%s Group %d" % (name, name, i) for i in range(len(groups))]}})


def crowd(prefix, spots, kinds=("a", "b", "c")):
    return [placed("people/person_%s" % kinds[i % len(kinds)], "%s %d" % (prefix, i), p) for i, p in enumerate(spots)]


def spectators(prefix, spots, yaw_left=90, yaw_right=-90):
    out = []
    for i, p in enumerate(spots):
        yaw = yaw_left if p[0] < 0 else yaw_right
        out.append(placed("people/fan_%s" % "bca"[i % 3], "%s %d" % (prefix, i), p, yaw))
    return out


def horns(prefix, spots):
    return [placed("props/horn", "%s %d" % (prefix, i), p) for i, p in enumerate(spots)]


def line(a, b, count):
    """`count` points evenly from a to b, both included: a trail of pick-ups to follow."""
    if count == 1:
        return [tuple(a)]
    return [tuple(a[j] + (b[j] - a[j]) * i / (count - 1) for j in range(3)) for i in range(count)]


def trail(*legs):
    """The points of several lines joined, each leg's first point dropped where it repeats the last."""
    out = []
    for leg in legs:
        for p in leg:
            if not out or any(abs(p[j] - out[-1][j]) > 1e-6 for j in range(3)):
                out.append(p)
    return out


def sideline(z_list, x=9.5):
    return [(-x if i % 2 == 0 else x, 0, z) for i, z in enumerate(z_list)]


def straight_groups(look):
    side = {"trees": 1, "lamps": -1, "buildings": 1}[look]
    heavy = "props/bus" if look == "lamps" else "props/truck"
    door_x = DOOR_X * side
    # Horn trails keep off the middle of the road: a bull left to run straight picks up few of
    # them, one that follows them fills its rage meter in a few tiles.
    return [
        # a crowd on the road, cheering spectators, a horn trail weaving across and light props
        crowd("Runner", [(-3, 0, -30), (2, 0, -27), (-1, 0, -18), (4, 0, -14)]) +
        spectators("Fan", sideline([-34, -31, -24, -20, -12, -8])) +
        horns("Horn", trail(line((-4, 0, -39), (-2.5, 0, -27), 5), line((-2.5, 0, -27), (3.5, 0, -15), 4),
                            line((3.5, 0, -15), (3.5, 0, -3), 4))) +
        [placed("props/cone", "Cone 0", (-5, 0, -10)), placed("props/cone", "Cone 1", (-4, 0, -9)),
         placed("props/bin", "Bin", (5.5, 0, -33)), placed("props/barrel", "Barrel", (-5.5, 0, -4)),
         placed("props/car", "Car", (-4, 0, -23)), placed("props/fridge", "Fridge", (4, 0, -8))],
        # traffic: a parked car, a truck with people beside it, a fridge and a gas cylinder; horns
        # along the kerb past the truck
        [placed("props/car", "Car", (-3.5, 0, -32)), placed(heavy, "Heavy Vehicle", (3.5, 0, -22)),
         placed("props/fridge", "Fridge", (-4, 0, -12)), placed("props/gas_cylinder", "Gas", (5, 0, -6)),
         placed("props/car", "Car 1", (4, 0, -36)), placed("props/stall", "Stall", (-4.5, 0, -17))] +
        crowd("Walker", [(1, 0, -16), (5, 0, -13), (-1.5, 0, -8)], ("b", "c")) +
        spectators("Fan", sideline([-28, -16, -4])) +
        horns("Horn", trail(line((-4.5, 0, -39), (-4.5, 0, -36), 2), line((-2, 0, -28), (-2, 0, -19), 4),
                            line((2.5, 0, -10), (2.5, 0, -1), 4))),
        # a door on one half, a box stack and a pipe stack on the other, a rumble strip; a trail
        # runs down the door's half and leaves it just in time, then past the boxes; behind the door
        # a crowd that only rage mode runs through on the straight line
        [placed("props/rumble_strip", "Rumble", (0, 0, -36)), placed("props/wooden_door", "Door", (door_x, 0, -22)),
         placed("props/box_stack", "Boxes", (-door_x * 1.1, 0, -28)), placed("props/pipe_stack", "Pipes", (-door_x, 0, -10)),
         placed("props/car", "Car", (-door_x * 0.85, 0, -33))] +
        horns("Horn", trail(line((door_x * 0.8, 0, -39), (door_x * 0.8, 0, -33), 3), line((-door_x * 0.5, 0, -21), (-door_x * 0.5, 0, -13), 4),
                            line((-door_x * 0.9, 0, -6), (-door_x * 0.9, 0, -2), 2))) +
        crowd("Runner", [(-door_x * 0.4, 0, -32), (door_x * 0.6, 0, -6), (door_x * 0.7, 0, -15), (door_x * 0.5, 0, -12)]) +
        spectators("Fan", sideline([-30, -18, -10, -6])),
        # a market: a stall that breaks, a metal door on one half, a barn whose door opens, a gear;
        # horns across the road in front of the door and on beside it
        [placed("props/stall", "Stall", (-door_x, 0, -30)), placed("props/metal_door", "Metal Door", (door_x, 0, -14)),
         placed("props/exit_door", "Barn", (-BARN_X, 0, -22)), placed("props/gear", "Gear", (HALF + 3, 0, -34)),
         placed("props/start_gate", "Gate", (0, 0, -34)),
         placed("props/barrel", "Barrel 0", (2, 0, -26)), placed("props/bin", "Bin", (-door_x, 0, -8)),
         placed("props/fridge", "Fridge", (door_x * 0.7, 0, -7)), placed("props/car", "Car", (-door_x * 0.6, 0, -3))] +
        crowd("Runner", [(1, 0, -24), (-2, 0, -20), (-4, 0, -5)], ("c", "a")) +
        horns("Horn", trail(line((door_x * 0.7, 0, -38), (door_x * 0.3, 0, -30), 3), line((-door_x * 0.4, 0, -27), (-door_x * 0.6, 0, -12), 5))) +
        spectators("Fan", sideline([-26, -16, -6])),
    ]


def curve_groups(height):
    def at(x, z, lift=0.0):
        return (x, height(z) + lift, z)

    def up_the_slope(points):
        return [at(x, z) for x, _, z in points]
    return [
        horns("Horn", up_the_slope(trail(line((-3, 0, -55), (-3, 0, -40), 6), line((-3, 0, -36), (3, 0, -24), 3),
                                         line((3, 0, -20), (3, 0, -5), 6)))) +
        spectators("Fan", [at(-9.5, -45), at(9.5, -30), at(-9.5, -15)]) +
        [placed("props/car", "Car 0", at(4, -50)), placed("props/car", "Car 1", at(-4, -12))],
        [placed("props/cone", "Cone %d" % i, at(-4 + 2 * i, -30)) for i in range(5)] +
        horns("Horn", up_the_slope(trail(line((3.5, 0, -56), (3.5, 0, -38), 7), line((-3, 0, -22), (-3, 0, -6), 6)))) +
        [placed("props/car", "Car", at(-3.5, -50)), placed("props/gas_cylinder", "Gas", at(4, -12))],
        [placed("props/barrel", "Barrel %d" % i, at(-5 + 2.5 * i, -24)) for i in range(5)] +
        crowd("Runner", [at(-2, -40), at(3, -36)]) +
        horns("Horn", up_the_slope(trail(line((-4, 0, -56), (-2.5, 0, -44), 5), line((4, 0, -18), (4, 0, -4), 5)))) +
        [placed("props/fridge", "Fridge", at(4, -50)), placed("props/car", "Car", at(-4, -8))],
    ]


def turn_groups(pts):
    def along(k, offset):
        p = offset_line(pts, offset)[k]
        return (p[0], 0, p[2])

    def yaw(k):
        a, b = pts[max(k - 1, 0)], pts[min(k + 1, len(pts) - 1)]
        return round(math.degrees(math.atan2(b[0] - a[0], b[2] - a[2])), 2)

    fans = [placed("people/fan_%s" % "abc"[i % 3], "Fan %d" % i, along(k, HALF + 2.5), yaw(k) - 90)
            for i, k in enumerate((3, 8, 13, 18))]
    # Horns round the bend on its inside or outside lane, one on every other point of the centre line.
    return [
        horns("Horn", [along(k, 3) for k in range(2, 19, 2)]) + fans + [placed("props/car", "Car", along(12, -3.5), yaw(12))],
        [placed("props/cone", "Cone %d" % i, along(10, -4 + 2 * i), yaw(10)) for i in range(5)] +
        horns("Horn", [along(k, -3) for k in range(1, 9)] + [along(k, 3) for k in range(14, 19, 2)]) +
        [placed("props/car", "Car", along(11, 3.5), yaw(11))],
        [placed("props/bin", "Bin %d" % i, along(k, 3 - 2 * i), yaw(k)) for i, k in enumerate((6, 10, 14))] +
        [placed("people/person_%s" % "ab"[i], "Runner %d" % i, along(k, x), yaw(k)) for i, (k, x) in enumerate(((5, -2), (11, 2)))] +
        horns("Horn", [along(k, -3.5) for k in range(8, 19, 2)]) + [placed("props/fridge", "Fridge", along(16, -3), yaw(16))],
    ]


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
                        + (tutorial_stops("Level %d" % k) + tutorial_props("Level %d" % k) if k == 0 else [])}


# The first level teaches the game: tutorial stops ("Demo" trigger volumes across the road) at
# these distances down its track, one per panel of the tutorial (steer, doors, smash, horns, rage).
# The doors stop comes right after the steering one, and the rage stop before
# the horns on the way can fill the bar: a stop met in rage would leave its panel up to the end.
TUTORIAL_STOPS = [30, 40, 80, 115, 150]


def tutorial_stops(level_name):
    stops = [{"name": "Stop %d" % (i + 1), "tag": "Demo",
              "components": [{"type": "BoxCollider", "fields": {"isTrigger": True, "size": [ROAD_WIDTH + 4, 8, 2],
                                                                "center": [0, 3, 0], "includeLayers": BULL_ONLY}}]}
             for i in range(len(TUTORIAL_STOPS))]
    return [{"name": "Tutorial Stops",
             "components": [{"type": "PathPlacement", "fields": {"path": level_name + "/Path", "distances": TUTORIAL_STOPS}}],
             "children": stops}]


# After each tutorial stop, and on to the end, the first level puts something to smash in the
# middle of the road: a new player who only holds on still scores and learns what smashing is.
TUTORIAL_PROPS = [(45, "props/car"), (110, "props/fridge"), (180, "props/car"), (250, "props/stall"),
                  (300, "props/car"), (350, "props/pipe_stack")]


def tutorial_props(level_name):
    holders = [{"name": "Spot %d" % i, "children": [placed(key, key.split("/")[1].replace("_", " ").title(), (0, 0, 0))]}
               for i, (_, key) in enumerate(TUTORIAL_PROPS)]
    return [{"name": "Tutorial Props",
             "components": [{"type": "PathPlacement", "fields": {"path": level_name + "/Path",
                                                                 "distances": [d for d, _ in TUTORIAL_PROPS]}}],
             "children": holders}]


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

# The text stays where the hit was while the camera, 15 units behind the bull, closes on it at the
# rig's speed: it lives only while it is still a readable size ahead, about twice its first size.
POPUP = {"name": "Popup Text", "components": [
    # Drawn over the view by the run's PopupStack, not in the world.
    {"type": "TextMesh", "enabled": False, "fields": {"text": "", "color": [0.35, 1, 0.35], "size": 1.2, "faceCamera": True}},
    {"type": "DamageTextProcedural", "fields": {"color_i": [0.35, 1, 0.35], "color_f": [0.35, 1, 0.35, 0],
                                                "fadeDuration": 0.4}}]}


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
    put("tiles/start_apron", "templates/tiles/start_apron.json", start_apron())
    put("vehicles/truck", "templates/vehicles/truck.json", vehicle("Truck", 9.0, 2.6, 3.2, "Truck", (3.3, 2.0, 0.8)))
    put("vehicles/bus", "templates/vehicles/bus.json", vehicle("Bus", 11.0, 2.7, 3.0, "CarYellow", (0.0, 10.0, 0.7)))
    put("vehicles/car", "templates/vehicles/car.json", vehicle("Car", 4.6, 2.0, 1.1, "Car", (-0.2, 2.4, 0.6)))
    for k in range(10):
        put("levels/level_%d" % k, "templates/levels/level_%d.json" % k, level(k))
    for key, obj in EFFECTS.items():
        put(key, "templates/%s.json" % key, obj)
    put("fx/popup_text", "templates/fx/popup_text.json", POPUP)
    for key, make in PROPS.items():
        put(key, "templates/%s.json" % key, make())
    for key, c in PERSON_CLIPS.items():
        out["anim/clips/%s.json" % key] = dumps(c) + "\n"
    for key, c in PERSON_CONTROLLERS.items():
        out["anim/%s.json" % key] = dumps(c) + "\n"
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
