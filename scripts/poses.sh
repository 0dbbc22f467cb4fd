#!/bin/sh
# Plays a scene headless with an input timeline and prints, once a second, where the named objects
# face (world yaw/pitch, degrees) and stand (x), and how many objects of the named templates exist.
# Same run every time.
#   scripts/poses.sh SCENE INPUT SECONDS "Obj1 Obj2/Child ..." ["Template1 ..."]
#   scripts/poses.sh Turners game/input/turners.json 8 "Watcher Slowpoke Slowpoke2 Turret LevelTurret Dial Spinner Transform Rail/Car" "Bullet Bang"
#   scripts/poses.sh GyroLook game/input/gyro_look.json 6 "View"
# SNIPER=path/to/sniper picks another build (build/release/sniper by default, which scripts/play.sh
# builds).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
sniper=${SNIPER:-$root/build/release/sniper}
if [ ! -x "$sniper" ]; then
  echo "poses.sh: no program at $sniper: build it with scripts/play.sh, or name one with SNIPER=" >&2
  exit 2
fi
scene=$1 input=$2 seconds=$3 objects=$4 spawned=${5:-}
frames=$((seconds * 60))
at=$(seq -s, 60 60 $((frames - 60)))
dump=$(mktemp)
trap 'rm -f "$dump"' EXIT
# A run of a second or less has no picture between its ends.
"$sniper" run --game "$root/game" --scene "$scene" --frames "$frames" --input "$input" --dump "$dump" ${at:+--dump-at "$at"}
python3 - "$dump" "$objects" "$spawned" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
names, spawned = sys.argv[2].split(), sys.argv[3].split()
for s in d.get("snapshots", []) + [d]:
    objs = {o["path"]: o for o in s["objects"]}
    poses = "  ".join(f"{n} {objs[n]['rotation'][1]:5.1f}/{objs[n]['rotation'][0]:5.1f} x {objs[n]['position'][0]:5.2f}"
                      for n in names)
    counts = "".join(f" | {t} {sum(o['path'] == t for o in s['objects'])}" for t in spawned)
    print(f"[frame {s['frame']}, {s['time']:.3f} s] {poses}{counts}")
PY
