#!/usr/bin/env python3
"""Runs scripted rounds with the native program and with the one built for Node, and compares what
they print. The lines that say what happened (scene changes, outcomes, hits, targets, store keys)
must be the same, frame for frame; within one frame their order may differ (seen: the range's
three boards, which all fall in frame 13, report in another order in WebAssembly). Every other
difference (a float's last printed digit, from the two C libraries' maths) is listed, not failed on.

    web_compare.py NATIVE_PROGRAM NODE_SCRIPT
"""
import re
import subprocess
import sys

ROUNDS = [
    ("chain", ["--input", "game/input/chain.json", "--frames", "1800"]),
    ("range drill", ["--scene", "Range", "--input", "game/input/drill.json", "--seconds", "46"]),
    ("range aimers", ["--scene", "Range", "--input", "game/input/range_gyro.json", "--seconds", "12"]),
]
EVENT = re.compile(r"^\[frame (\d+)[^\]]*\] (scene: |outcome: |hit |target |store: )")


def run(cmd):
    p = subprocess.run(cmd, capture_output=True, text=True, timeout=600)
    if p.returncode != 0:
        sys.exit(f"web-compare: {' '.join(cmd)} exited {p.returncode}:\n{p.stderr[-2000:]}")
    return p.stdout.splitlines()


def events(lines):
    by_frame = {}
    for line in lines:
        m = EVENT.match(line)
        if m:
            by_frame.setdefault(int(m.group(1)), []).append(line)
    return {f: sorted(v) for f, v in by_frame.items()}


def main():
    native, node_script = sys.argv[1], sys.argv[2]
    node = ["node", "--no-experimental-fetch", "--stack-size=4000", node_script]
    failed = 0
    for name, args in ROUNDS:
        a = run([native, "run", *args])
        b = run([*node, "run", *args])
        ea, eb = events(a), events(b)
        n_events = sum(len(v) for v in ea.values())
        if ea != eb:
            failed += 1
            print(f"web-compare: {name}: the events differ")
            for f in sorted(set(ea) | set(eb)):
                if ea.get(f) != eb.get(f):
                    for line in ea.get(f, []):
                        print(f"  native: {line}")
                    for line in eb.get(f, []):
                        print(f"  node:   {line}")
        others = [(x, y) for x, y in zip(a, b) if x != y and not EVENT.match(x)]
        print(f"web-compare: {name}: {len(a)} lines, {n_events} events "
              f"{'differ' if ea != eb else 'the same'}; {len(others)} other lines differ"
              + ("" if len(a) == len(b) else f" (native {len(a)} lines, node {len(b)})"))
        for x, y in others:
            print(f"  native: {x}\n  node:   {y}")
    print(f"{len(ROUNDS) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
