#!/usr/bin/env python3
"""Writes game/scenes/BigScene.json: a large town of blocks to shoot across, for loading behind a
loading scene. The player, the HUD and the controls are the range's (game/scenes/Range.json), so run
this again when those change:

    python3 scripts/make_big_scene.py            # writes game/scenes/BigScene.json
    python3 scripts/make_big_scene.py --blocks 8 # a smaller town (8 x 8 blocks)

The town is laid out the same way every time (no randomness), so the file only changes when this
script or the range's player does.
"""
import argparse
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PLAYER_PARTS = ("Sun", "Player", "Hud", "Controls")  # taken from the range as they stand
BLOCK = 24.0       # metres from one block's centre to the next
STOREYS = 6        # floors per building, each with its windows
WINDOWS = 4        # windows on each floor's front
CRATES = 3         # loose crates in front of each building


def renderer(mesh, name, color):
    return {"class": "MeshRenderer",
            "fields": {"mesh": {"asset": "builtin:" + mesh},
                       "material": {"name": name, "color": color}}}


def box(name, position, scale, mesh="cube", material="Concrete", color=(0.55, 0.55, 0.52, 1),
        collider=True, layer="Default", extra=()):
    o = {"name": name, "position": list(position), "scale": list(scale), "layer": layer,
         "components": [renderer(mesh, material, list(color))]}
    if collider:
        o["components"].append({"class": "BoxCollider"})
    o["components"].extend(extra)
    return o


def building(i, j):
    # Heights and colours step through fixed cycles, so neighbours differ.
    k = i * 7 + j * 3
    shade = 0.45 + 0.05 * (k % 5)
    width, depth = 12.0, 10.0
    children = [box("Base", (0, 0.5, 0), (width + 1, 1, depth + 1), color=(0.4, 0.4, 0.38, 1))]
    for s in range(STOREYS):
        y = 1.5 + 3.0 * s
        floor = box("Floor%d" % s, (0, y, 0), (width, 3, depth), color=(shade, shade * 0.95, shade * 0.9, 1))
        # A window's place and size are the floor's local ones, which the floor's scale stretches: they
        # are written as metres divided by that scale.
        floor["children"] = [
            box("Window%d" % w, (round((-width / 2 + 1.5 + w * (width - 3) / (WINDOWS - 1)) / width, 4), 0,
                                 round((-depth / 2 - 0.05) / depth, 4)),
                (round(1.2 / width, 4), round(1.6 / 3, 4), round(0.1 / depth, 4)), material="Glass", color=(0.3, 0.45, 0.6, 1), collider=False)
            for w in range(WINDOWS)]
        children.append(floor)
    children.append(box("Roof", (0, 1.5 + 3.0 * STOREYS - 1.3, 0), (width + 0.6, 0.4, depth + 0.6),
                        color=(0.3, 0.25, 0.22, 1)))
    for c in range(CRATES):
        children.append(box("Crate%d" % c, (-3 + 3 * c, 0.4, -depth / 2 - 2.5), (0.8, 0.8, 0.8),
                            material="Wood", color=(0.52, 0.36, 0.2, 1), layer="Target",
                            extra=[{"class": "RigidBody", "fields": {"mass": 2}}] if c == 1 else []))
    return {"name": "Block_%d_%d" % (i, j), "position": [(i - BLOCKS / 2) * BLOCK, 0, 30 + j * BLOCK],
            "children": children}


def button(name, position, size, target, component, action, text, argument=None):
    fields = {"anchor_min": [0, 1], "anchor_max": [0, 1], "position": list(position), "size": list(size),
              "target": {"ref": target}, "component": component, "action": action, "text": text,
              "color": [0.62, 0.68, 0.74, 1]}
    if argument is not None:
        fields["argument"] = argument
    return {"name": name, "components": [{"class": "Button", "fields": fields}]}


def town_exits():
    """The ways out of the town: the Menu button leaves through the loading overlay, Again loads the
    town anew behind its loading scene, and a shot at the green sign drops a crate into the gate
    beside it, which takes the player to level select through the overlay."""
    label = {"name": "Hint", "components": [{"class": "Label", "fields": {
        "anchor_min": [0, 1], "anchor_max": [0, 1], "position": [460, -150], "size": [880, 40],
        "text": "Shoot the green sign for level select", "font_size": 26}}]}
    sign_at, gate_at = (-5.0, 1.6, 14.0), (-7.0, 0.6, 14.0)
    return [
        {"name": "TownExits", "components": [{"class": "LoadScene"}, {"class": "Example"}]},
        button("MenuButton", (120, -110), (200, 60), "TownExits", "LoadScene", "ChangeToScene", "Menu", "Menu"),
        button("AgainButton", (340, -110), (200, 60), "TownExits", "Example", "Loadlevel", "Again"),
        label,
        box("ExitKey", (gate_at[0], 3.0, gate_at[2]), (0.6, 0.6, 0.6), material="Exit", color=(0.3, 0.8, 0.35, 1),
            layer="Default", extra=[{"class": "RigidBody", "fields": {"mass": 1}}]) | {"tag": "Exit", "active": False},
        box("ExitSign", sign_at, (1.4, 1.4, 0.1), material="Exit", color=(0.3, 0.8, 0.35, 1), layer="Target",
            extra=[{"class": "Hit_DsabObj", "fields": {"impactEffect": {"template": "Impact"},
                                                       "enableNext": {"ref": "ExitKey"},
                                                       "disblethis": {"ref": "ExitSign"}}}]),
        {"name": "ExitGate", "position": list(gate_at), "components": [
            {"class": "BoxCollider", "fields": {"size": [1.6, 1.2, 1.6], "is_trigger": True}},
            {"class": "LoadSceneTrigger", "fields": {"onlyLoadWithTag": True, "objectTag": "Exit",
                                                     "sceneName": "LevelSelect"}}]},
    ]


def main():
    global BLOCKS
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--blocks", type=int, default=24, help="blocks on each side of the town (default 24)")
    p.add_argument("--out", default=os.path.join(ROOT, "game", "scenes", "BigScene.json"))
    args = p.parse_args()
    BLOCKS = args.blocks
    with open(os.path.join(ROOT, "game", "scenes", "Range.json")) as f:
        range_scene = json.load(f)
    parts = {o["name"]: o for o in range_scene["objects"] if o["name"] in PLAYER_PARTS}
    missing = [n for n in PLAYER_PARTS if n not in parts]
    if missing:
        raise SystemExit("make_big_scene: the range has no " + ", ".join(missing))
    side = BLOCKS * BLOCK
    objects = [parts["Sun"],
               # From behind the player (at z 0) to past the last row of blocks.
               box("Ground", (0, -0.1, 30 + side / 2 - 40), (side + 40, 0.2, side + 120), material="Ground",
                   color=(0.36, 0.45, 0.27, 1))]
    objects += [building(i, j) for j in range(BLOCKS) for i in range(BLOCKS)]
    objects += [parts["Player"], parts["Hud"], parts["Controls"]]
    objects += town_exits()
    with open(args.out, "w") as f:
        # One object per line: small enough to read, and a change shows as a change of lines.
        f.write('{\n  "objects": [\n')
        f.write(",\n".join("    " + json.dumps(o, separators=(",", ":")) for o in objects))
        f.write("\n  ]\n}\n")
    count = 0
    stack = list(objects)
    while stack:
        o = stack.pop()
        count += 1
        stack.extend(o.get("children", []))
    print("make_big_scene: %s: %d objects, %d bytes" % (args.out, count, os.path.getsize(args.out)))


if __name__ == "__main__":
    main()
