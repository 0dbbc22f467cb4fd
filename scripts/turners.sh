#!/bin/sh
# Plays the Turners scene headless with its input timeline and prints, once a second, where each
# turner faces (world Euler angles, degrees), where the movers are and what the guns spawned
# (Fire1 held for a second from frame 120, one spawnsound at frame 240). Same run every time.
set -eu
sniper=${SNIPER:-build/release/sniper}
dump=$(mktemp)
trap 'rm -f "$dump"' EXIT
"$sniper" run --scene Turners --frames 480 --input game/input/turners.json --dump "$dump" \
  --dump-at 60,120,180,240,300,360,420
python3 - "$dump" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
turners = ["Watcher", "Slowpoke", "Slowpoke2", "Turret", "LevelTurret", "Dial", "Spinner"]
movers = ["Transform", "Rail/Car"]
for s in d["snapshots"] + [d]:
    objs = {o["path"]: o for o in s["objects"]}
    faces = "  ".join(f"{n} {objs[n]['rotation'][1]:6.1f}/{objs[n]['rotation'][0]:5.1f}" for n in turners)
    moves = "  ".join(f"{n} x {objs[n]['position'][0]:5.2f}" for n in movers)
    spawned = {k: sum(o["path"] == k for o in s["objects"]) for k in ("Bullet", "Bang")}
    print(f"[frame {s['frame']}, {s['time']:.3f} s] yaw/pitch: {faces} | {moves}"
          f" | bullets {spawned['Bullet']} sounds {spawned['Bang']}")
PY
