#!/usr/bin/env python3
"""The work of one frame, counted in instructions instead of timed.

CPU time per frame on a shared or virtual machine moves by a tenth or more
between identical runs, which hides the effect of most single changes to the
drawing code. This counts the instructions Tarvo's own process executes per
frame (cachegrind; Mesa's software renderer runs in the same thread with
LP_NUM_THREADS=0), which is the same from run to run: a headless --render of
2 s minus one of 1 s, same seed and state, divided by the 35 frames in
between. Start-up and fast-forwarding cancel out. The decodes' child
processes are not counted. Mesa's shader cache is switched off: a shader
found in the cache by one run and compiled by the other would count in one
difference and not in the next; without it every run compiles the same
shaders at the same frames, nearly all in the first second.

Compare two builds state by state:
    bench/frame-work.py --bin build/stage/bin --against /tmp/old-stage/bin
It is no test, and it does not replace frame-cost.py: instructions are not
time (memory traffic and the presentation to an X server are left out), but
a change that removes work shows here exactly.
"""
import argparse
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile

STATES = [
    ("overview in the first seconds", "--shot 0"),
    ("tilted orbit", "--fast-forward 30 --shot 1"),
    ("tumble", "--fast-forward 30 --shot 2"),
    ("car orbit", "--fast-forward 30 --shot 3"),
    ("mounted", "--fast-forward 30 --shot 4"),
    ("drive-by", "--fast-forward 30 --shot 5"),
    # 450 s in: the ring has gone round and no message is on screen
    ("full skid ring overview", "--fast-forward 450 --shot 0"),
    ("full skid ring tumble", "--fast-forward 450 --shot 2"),
    ("message at half opacity", "--fast-forward 450 --shot 0 --message-alpha 50"),
    ("no sky", "--no-sky --fast-forward 30 --shot 1"),
    # the overview's camera has eased in and holds still, bit for bit, from
    # about 2 s on: the fifth second starts every frame from the copy, as
    # most of an overview's 20 to 30 s do
    ("full ring overview held still", "--fast-forward 450 --shot 0", 4.0, 5.0),
    ("half message overview held still", "--fast-forward 450 --shot 0 --message-alpha 50", 4.0, 5.0),
]
FRAMES = 35  # in the second between the two runs' ends, at 35 frames a second
SHORT, LONG = 1.0, 2.0  # unless a state names its own pair, one second apart
REFS = re.compile(r"==(\d+)== I\s+refs:\s+([\d,]+)")


def Window(state):
    """The two run lengths of a state, one second apart."""
    return state[2:4] if len(state) > 2 else (SHORT, LONG)


def instructions(binary, options, seconds, size, seed, folder):
    """Instructions of the tarvo process itself (the first valgrind reports on)."""
    picture = tempfile.NamedTemporaryFile(dir=folder, suffix=".png", delete=False).name
    command = ["valgrind", "--tool=cachegrind", "--cache-sim=no", "--cachegrind-out-file=/dev/null",
               os.path.join(binary, "tarvo"), "--render", picture,
               "--size", size, "--seed", str(seed), "--seconds", str(seconds)] + options.split()
    env = dict(os.environ, LP_NUM_THREADS="0", MESA_SHADER_CACHE_DISABLE="true")
    printed = subprocess.run(command, env=env, capture_output=True, text=True).stderr
    found = REFS.findall(printed)
    first = re.search(r"==(\d+)==", printed)
    if not found or first is None:
        raise RuntimeError(f"no count from valgrind: {printed[-400:]}")
    return next(int(n.replace(",", "")) for pid, n in found if pid == first.group(1))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--bin", default=os.path.join(here, "..", "build", "stage", "bin"))
    parser.add_argument("--against", default="", help="a second build's bin folder to compare with")
    parser.add_argument("--size", default="1920x1080")
    parser.add_argument("--seed", type=int, default=5)
    parser.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) - 1))
    parser.add_argument("--only", default="", help="comma-separated state names")
    args = parser.parse_args()
    states = [s for s in STATES if not args.only or s[0] in args.only.split(",")]
    builds = [("this", args.bin)] + ([("against", args.against)] if args.against else [])
    print(f"instructions per frame at {args.size}, seed {args.seed} (millions)", flush=True)
    with tempfile.TemporaryDirectory(prefix="tarvo-frame-work-") as folder, \
            concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        jobs = {(state[0], tag, end): pool.submit(instructions, path, state[1], seconds, args.size, args.seed, folder)
                for state in states for tag, path in builds for end, seconds in zip(("short", "long"), Window(state))}
        for state in states:
            name = state[0]
            per = {tag: (jobs[(name, tag, "long")].result() - jobs[(name, tag, "short")].result()) / FRAMES / 1e6
                   for tag, _ in builds}
            line = f"  {name:<32} {per['this']:8.1f}"
            if "against" in per:
                line += f"   against {per['against']:8.1f}   ratio {per['this'] / per['against']:.3f}"
            print(line, flush=True)


if __name__ == "__main__":
    sys.exit(main())
