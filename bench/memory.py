#!/usr/bin/env python3
"""Where a running Tarvo's memory goes, state by state, next to the floor program.

For each screen size an Xvfb server of that size is started and `tarvo --root`
runs in each state of bench/frame-cost.py (or those of --only) for a while;
then its /proc status gives the peak resident memory (VmHWM) and the resident
memory by kind: anonymous (the heap, Mesa's textures and buffers), file-backed
(the program and its libraries) and shared (the window's image). Those states
take the desktop picture as ground; one more, "screen as ground", runs a
window of Tarvo's own over a painted root with the screen as its ground, the
default, whose capture is held while it becomes the ground. The floor
program (clear, one textured quad, swap) is measured the same way. --env adds
variables to every run, to see what a setting of the C library or of Mesa
gives, e.g. --env MALLOC_ARENA_MAX=1.

Run it by hand after changing what is loaded or drawn:
    bench/memory.py --bin build/stage/bin --sizes 1920x1080,3840x2160
It is no test: its figures depend on the machine's libraries.
"""
import argparse
import importlib.util
import os
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("frame_cost", os.path.join(HERE, "frame-cost.py"))
frame_cost = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(frame_cost)

FIELDS = ["VmHWM", "RssAnon", "RssFile", "RssShmem"]


def status_mb(pid):
    """The FIELDS of a running process's status, in MB."""
    values = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in FIELDS:
                values[key] = int(rest.split()[0]) / 1024.0
    return values


def run_state(command, env, seconds, log_path, ready_timeout):
    """Runs command until seconds after its first frame; its status then, or None."""
    with open(log_path, "w") as log:
        process = frame_cost.subprocess.Popen(command, env=env, stdout=frame_cost.subprocess.DEVNULL, stderr=log)
    started = time.time()
    try:
        while not frame_cost.REPORT.search(open(log_path).read()):
            if process.poll() is not None or time.time() - started > ready_timeout:
                return None
            time.sleep(0.05)
        time.sleep(seconds)
        return status_mb(process.pid)
    finally:
        frame_cost.end_run(process)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", default=os.path.join(HERE, "..", "build", "stage", "bin"))
    parser.add_argument("--sizes", default="1920x1080,3840x2160")
    parser.add_argument("--cores", default="0-3", help="taskset core list for every run")
    parser.add_argument("--seconds", type=float, default=8.0, help="seconds each state runs after its first frame")
    parser.add_argument("--seed", type=int, default=5)
    parser.add_argument("--only", default="", help="state names to run, separated by '|' (the floor always runs)")
    parser.add_argument("--env", action="append", default=[], help="NAME=VALUE for every run")
    parser.add_argument("--ready-timeout", type=float, default=600.0)
    args = parser.parse_args()

    states = frame_cost.STATES + [(f"{name}, seed {args.seed}", options) for name, options in frame_cost.RING_STATES]
    if args.only:
        wanted = set(args.only.split("|"))
        states = [s for s in states if s[1] is None or s[0] in wanted]
    extra = dict(item.split("=", 1) for item in args.env)
    print(f"cores {args.cores}, {args.seconds:g} s a state" + (f", {' '.join(args.env)}" if args.env else ""))
    with tempfile.TemporaryDirectory(prefix="tarvo-memory-") as home:
        for size_text in filter(None, args.sizes.split(",")):
            width, height = (int(v) for v in size_text.lower().split("x"))
            xvfb, display = frame_cost.start_xvfb(width, height)
            env = dict(frame_cost.environment(display, home, None), **extra)
            mesa_env = dict(env, LP_NUM_THREADS=str(frame_cost.mesa_threads(args.cores)))
            print(f"\n{width} x {height}")
            print(f"  {'state':<44} " + " ".join(f"{name:>8}" for name in ["peak MB", "anon", "file", "shared"]))
            try:
                for name, options in states:
                    command, mesa = frame_cost.state_command(args.bin, args.cores, args.seed, options, [])
                    run_env = mesa_env if mesa else env
                    figures = run_state(command, run_env, args.seconds, os.path.join(home, "run.log"),
                                        args.ready_timeout)
                    if figures is None:
                        print(f"  {name:<44} {'(no figure)':>8}", flush=True)
                        continue
                    print(f"  {name:<44} " + " ".join(f"{figures.get(k, 0):8.1f}" for k in FIELDS), flush=True)
                frame_cost.subprocess.run(["xsetroot", "-mod", "4", "4", "-fg", "#ffcc00", "-bg", "#3a6ea5"],
                                          env=env, check=False)
                command = ["taskset", "-c", args.cores, os.path.join(args.bin, "tarvo"), "--window", "--frame-report",
                           "--seed", str(args.seed), "--ground", "capture", "--size", f"{width}x{height}"]
                figures = run_state(command, env, args.seconds, os.path.join(home, "run.log"), args.ready_timeout)
                name = "screen as ground (--window)"
                print(f"  {name:<44} " + (" ".join(f"{figures.get(k, 0):8.1f}" for k in FIELDS)
                                          if figures else f"{'(no figure)':>8}"), flush=True)
            finally:
                xvfb.terminate()
                xvfb.wait()


if __name__ == "__main__":
    sys.exit(main())
