#!/usr/bin/env python3
"""What one Tarvo process costs with one view per monitor, and what sharing saves.

For 1, 2 and 4 monitors an Xvfb screen is split into that many fake monitors
(XRandR 1.5, set with xrandr), and `tarvo --fullscreen` runs one view per
monitor with each --asset-sharing mode, taking turns, pinned to the same
cores:
  none     every view loads its own car types, textures and sky (as before
           the views shared anything);
  decoded  one read and decode of each car type for all views, every context
           uploading its own (the case of contexts that cannot share objects);
  all      one decode and one upload for all (contexts that share objects).
The table gives the median start-up (exec to the first frame on which every
view shows its cars) and the memory after the sky has come in: resident set
size and its peak, from /proc.

Run it by hand, on an otherwise quiet machine:
    bench/several-monitors.py --bin build/stage/bin --cores 6-7
It is no test: its figures depend on the machine and its load.
"""
import argparse
import importlib.util
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("frame_cost", os.path.join(HERE, "frame-cost.py"))
frame_cost = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(frame_cost)

MODES = ["none", "decoded", "all"]


def set_monitors(display, count, width, height):
    """Splits the screen into count monitors side by side; the first takes the server's output."""
    env = dict(os.environ, DISPLAY=display)
    for i in range(count):
        output = "screen" if i == 0 else "none"
        geometry = f"{width}/{width // 4}x{height}/{height // 4}+{i * width}+0"
        subprocess.run(["xrandr", "--setmonitor", f"M{i}", geometry, output], env=env, check=True,
                       stdout=subprocess.DEVNULL)
    listed = subprocess.run(["xrandr", "--listmonitors"], env=env, check=True, capture_output=True, text=True)
    first = listed.stdout.splitlines()[0]
    if first.strip() != f"Monitors: {count}":
        raise RuntimeError(f"xrandr set {first!r} for {count} monitors")


def memory_of(pid):
    """Resident set size and its peak in MiB."""
    fields = {}
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            name, _, value = line.partition(":")
            if name in ("VmRSS", "VmHWM"):
                fields[name] = int(value.split()[0]) / 1024.0
    return fields.get("VmRSS", 0.0), fields.get("VmHWM", 0.0)


def run_once(args, env, mode, home):
    command = ["taskset", "-c", args.cores, os.path.join(args.bin, "tarvo"), "--fullscreen", "--frame-report",
               "--seed", str(args.seed), "--ground", "desktop", "--asset-sharing", mode]
    log_path = os.path.join(home, "run.log")
    with open(log_path, "w") as log:
        exec_at = time.time()
        process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=log)
    shown = None
    try:
        while shown is None and time.time() - exec_at < args.ready_timeout and process.poll() is None:
            time.sleep(0.01)
            found = frame_cost.FIRST_CARS.search(open(log_path).read())
            if found:
                shown = float(found.group(1))
        if shown is None:
            raise RuntimeError(f"no frame with cars on every monitor: {open(log_path).read()[-400:]}")
        time.sleep(args.settle)  # the sky comes in a few frames after the cars
        rss, peak = memory_of(process.pid)
    finally:
        frame_cost.end_run(process)
    return shown - exec_at, rss, peak


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", default=os.path.join(HERE, "..", "build", "stage", "bin"),
                        help="folder holding tarvo")
    parser.add_argument("--monitors", default="1,2,4")
    parser.add_argument("--size", default="1280x720", help="size of each monitor")
    parser.add_argument("--cores", default="6-7", help="taskset core list for every run")
    parser.add_argument("--threads", type=int, default=2, help="LP_NUM_THREADS of Mesa's software renderer")
    parser.add_argument("--rounds", type=int, default=3, help="turns of every mode, alternating")
    parser.add_argument("--settle", type=float, default=2.0, help="seconds after the first cars before memory")
    parser.add_argument("--seed", type=int, default=5)
    parser.add_argument("--ready-timeout", type=float, default=120.0)
    args = parser.parse_args()
    width, height = (int(v) for v in args.size.split("x"))

    print(f"cores {args.cores}, LP_NUM_THREADS={args.threads}, monitors of {width} x {height}, "
          f"{args.rounds} rounds, median of each")
    print(f"{'monitors':>8} {'sharing':>8} {'start s':>8} {'RSS MiB':>8} {'peak MiB':>9}")
    with tempfile.TemporaryDirectory() as home:
        for count in (int(n) for n in args.monitors.split(",")):
            xvfb, display = frame_cost.start_xvfb(width * count, height)
            try:
                set_monitors(display, count, width, height)
                env = frame_cost.environment(display, home, args.threads)
                results = {mode: [] for mode in MODES}
                run_once(args, env, "all", home)  # warms the file cache
                for _ in range(args.rounds):
                    for mode in MODES:
                        results[mode].append(run_once(args, env, mode, home))
            finally:
                xvfb.terminate()
                xvfb.wait()
            for mode in MODES:
                start, rss, peak = (statistics.median(r[k] for r in results[mode]) for k in range(3))
                print(f"{count:>8} {mode:>8} {start:>8.3f} {rss:>8.1f} {peak:>9.1f}")
            sys.stdout.flush()


if __name__ == "__main__":
    main()
