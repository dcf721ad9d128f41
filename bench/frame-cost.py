#!/usr/bin/env python3
"""What a frame of Tarvo costs next to the least a saver of its kind can cost.

For each screen size an Xvfb server of that size is started; `tarvo --root`
in each state that matters and the floor program (bench_FrameFloor: clear, one
full-screen quad with a 1024 x 1024 picture, swap, paced at 1/35 s) take turns
on it, pinned to the same cores, several rounds. Each prints the frames shown
and its CPU time (all threads, Mesa's software renderer included) every
second; the table gives the median CPU milliseconds per shown frame, the ratio
to the floor of the same size, the frames per second and the peak resident
memory (VmHWM). The floor runs with Mesa's own number of raster threads and
Tarvo with its own choice, unless --threads sets LP_NUM_THREADS for both; one
state runs Tarvo with Mesa's default too, and --try-threads runs every state
again with each count it lists. The full-ring states run for each
of --seeds. A last part times the start: from exec to the first shown frame
with cars under --root with a 3840 x 2160 JPEG as the ground.

Run it by hand after changing drawing code, on an otherwise quiet machine:
    bench/frame-cost.py --bin build/stage/bin
It is no test: its figures depend on the machine and its load.
"""
import argparse
import os
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import time

SHOTS = ["overview", "tilted orbit", "tumble", "car orbit", "mounted", "drive-by"]

# name, tarvo's options ("floor" runs the floor program); "MESA" in the
# options runs that state with Mesa's own number of raster threads
STATES = [
    ("floor", None),
    ("overview in the first seconds", []),
    ("overview early, Mesa's threads", ["MESA"]),
] + [
    (SHOTS[k], ["--fast-forward", "30", "--shot", str(k)]) for k in range(1, 6)
] + [
    ("message at full opacity", ["--fast-forward", "600", "--shot", "0", "--message-alpha", "100"]),
    ("message at half opacity", ["--fast-forward", "600", "--shot", "0", "--message-alpha", "50"]),
    ("no sky", ["--no-sky"]),
    ("no cars", ["--cars", "0"]),
]
# the states of a full ring, run for each seed of --seeds
RING_STATES = [
    ("full ring overview", ["--fast-forward", "600", "--shot", "0"]),
    ("full ring tumble", ["--fast-forward", "600", "--shot", "2"]),
    ("full ring mounted", ["--fast-forward", "600", "--shot", "4"]),
]

REPORT = re.compile(r"frame-report t=([\d.]+) frames=(\d+) cpu=([\d.]+)")
FIRST_CARS = re.compile(r"frame-report first-cars-at=([\d.]+)")


def start_xvfb(width, height):
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp",
         "-noreset"],
        pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            raise RuntimeError("Xvfb did not start")
        number += chunk
    os.close(read_end)
    return xvfb, ":" + number.decode().strip()


def environment(display, home, threads):
    """threads None: LP_NUM_THREADS unset, Mesa's own count for the floor and Tarvo's choice for Tarvo."""
    env = dict(os.environ)
    env.update(DISPLAY=display, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_DATA_HOME=os.path.join(home, "data"))
    env.pop("LP_NUM_THREADS", None)
    if threads is not None:
        env["LP_NUM_THREADS"] = str(threads)
    env.pop("XSCREENSAVER_WINDOW", None)
    return env


def mesa_threads(cores):
    """The raster threads Mesa starts by itself: one per CPU the process may use."""
    count = 0
    for part in cores.split(","):
        low, _, high = part.partition("-")
        count += int(high or low) - int(low) + 1
    return count


def peak_memory_mb(pid):
    """VmHWM of a running process, in MB."""
    try:
        for line in open(f"/proc/{pid}/status"):
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024.0
    except OSError:
        pass
    return None


def end_run(process):
    """Ends a run as xscreensaver would, with SIGTERM; one that hangs is killed after 20 s."""
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout=20)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def run_once(command, env, warmup, seconds, log_path, ready_timeout):
    """Runs command until warmup + seconds after its first report; returns its report lines."""
    with open(log_path, "w") as log:
        process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=log)
    started = time.time()
    try:
        while True:
            with open(log_path) as f:
                if REPORT.search(f.read()):
                    break
            if process.poll() is not None:
                raise RuntimeError(f"{command[0]} ended early: {open(log_path).read()[-400:]}")
            if time.time() - started > ready_timeout:
                raise RuntimeError(f"{command[0]} showed no frame in {ready_timeout} s")
            time.sleep(0.05)
        time.sleep(warmup + seconds)
        peak = peak_memory_mb(process.pid)  # taskset execs the program under the same pid
    finally:
        end_run(process)
    with open(log_path) as f:
        text = f.read()
    return [(float(t), int(n), float(c)) for t, n, c in REPORT.findall(text)], peak


def measure(lines, warmup):
    """CPU ms per shown frame and frames per second between warmup after the first line and the last."""
    first = lines[0][0]
    start = next((line for line in lines if line[0] >= first + warmup), None)
    end = lines[-1]
    if start is None or end[1] <= start[1]:
        return None
    frames = end[1] - start[1]
    return 1000.0 * (end[2] - start[2]) / frames, frames / (end[0] - start[0])


def state_command(bin_folder, cores, seed, options, extra):
    """The command of a state (options None: the floor program), and the raster threads it runs with: None for
    Tarvo's own choice, "MESA" for Mesa's own count, or a number."""
    pin = ["taskset", "-c", cores]
    if options is None:
        return pin + [os.path.join(bin_folder, "bench_FrameFloor")], None
    threads = next((o.split("=")[1] for o in options if o.startswith("THREADS=")), None)
    threads = "MESA" if "MESA" in options else threads
    options = [o for o in options if o != "MESA" and not o.startswith("THREADS=")]
    return pin + [os.path.join(bin_folder, "tarvo"), "--root", "--frame-report", "--seed", str(seed), "--ground",
                  "desktop"] + options + extra, threads


def frame_costs(args, size, states, home):
    width, height = size
    xvfb, display = start_xvfb(width, height)
    env = environment(display, home, args.threads)
    mesa_env = environment(display, home, args.threads if args.threads is not None else mesa_threads(args.cores))
    results = {name: [] for name, _, _ in states}
    try:
        for _ in range(args.rounds):
            for name, options, seed in states:
                command, threads = state_command(args.bin, args.cores, seed, options, args.extra)
                run_env = env if threads is None else mesa_env if threads == "MESA" else dict(env, LP_NUM_THREADS=threads)
                lines, peak = run_once(command, run_env, args.warmup, args.seconds, os.path.join(home, "run.log"),
                                       args.ready_timeout)
                figure = measure(lines, args.warmup)
                if figure is not None:
                    results[name].append(figure + (peak,))
    finally:
        xvfb.terminate()
        xvfb.wait()
    return results


def startup_times(args, home, picture):
    xvfb, display = start_xvfb(3840, 2160)
    env = environment(display, home, args.threads)
    times = []
    try:
        for _ in range(args.rounds + 2):
            command = ["taskset", "-c", args.cores, os.path.join(args.bin, "tarvo"), "--root", "--frame-report",
                       "--seed", str(args.seed), "--ground", "desktop", "--background", picture]
            log_path = os.path.join(home, "start.log")
            with open(log_path, "w") as log:
                exec_at = time.time()
                process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=log)
            shown = None
            while shown is None and time.time() - exec_at < 30 and process.poll() is None:
                time.sleep(0.01)
                found = FIRST_CARS.search(open(log_path).read())
                if found:
                    shown = float(found.group(1))
            end_run(process)
            if shown is not None:
                times.append(shown - exec_at)
    finally:
        xvfb.terminate()
        xvfb.wait()
    return times[1:]  # the first start warms the file cache


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--bin", default=os.path.join(here, "..", "build", "stage", "bin"),
                        help="folder holding tarvo and bench_FrameFloor")
    parser.add_argument("--sizes", default="1280x720,1920x1080,3840x2160")
    parser.add_argument("--cores", default="0-3", help="taskset core list for every run")
    parser.add_argument("--threads", type=int, default=None,
                        help="LP_NUM_THREADS for every run; unset: Mesa's own count for the floor, Tarvo's choice")
    # Five turns: on a shared machine a state's CPU time moves by a tenth
    # between runs minutes apart, and the median of three still follows one
    # unlucky turn.
    parser.add_argument("--rounds", type=int, default=5, help="turns of every state, alternating")
    parser.add_argument("--warmup", type=float, default=2.0, help="seconds left out after the first frame")
    parser.add_argument("--seconds", type=float, default=5.0, help="seconds measured per run")
    parser.add_argument("--seed", type=int, default=5)
    parser.add_argument("--seeds", default="5", help="comma-separated seeds of the full-ring states")
    parser.add_argument("--ready-timeout", type=float, default=600.0)
    # the largest budget allowed: a hundred thousand marks take some 50000 s
    # to lay
    parser.add_argument("--skids", default="100000:50000",
                        help="also measure --skids N (the largest allowed) with its ring full after S seconds, "
                             "as N:S, for each of --seeds; '' leaves it out")
    parser.add_argument("--try-threads", default="",
                        help="comma-separated raster thread counts: every Tarvo state runs once more with each")
    parser.add_argument("--only", default="", help="state names to run, separated by '|' (the floor always runs)")
    parser.add_argument("--no-startup", action="store_true")
    parser.add_argument("--reference", action="store_true",
                        help="draw Tarvo's frames the plain way (--reference-draw), to see what the economies save")
    args = parser.parse_args()
    args.extra = ["--reference-draw"] if args.reference else []

    states = [(name, options, args.seed) for name, options in STATES]
    seeds = [int(v) for v in args.seeds.split(",") if v]
    for seed in seeds:
        states += [(f"{name}, seed {seed}", options, seed) for name, options in RING_STATES]
        if args.skids:
            count, seconds = args.skids.split(":")
            for shot, shot_name in (("0", "overview"), ("2", "tumble")):
                states.append((f"--skids {count} full {shot_name}, seed {seed}",
                               ["--skids", count, "--fast-forward", seconds, "--shot", shot], seed))
    if args.only:
        wanted = set(args.only.split("|"))
        states = [s for s in states if s[1] is None or s[0] in wanted]
    for count in filter(None, args.try_threads.split(",")):
        states += [(f"{name}, {count} threads", options + [f"THREADS={count}"], seed)
                   for name, options, seed in list(states) if options is not None and "MESA" not in options
                   and "threads" not in name]

    load = open("/proc/loadavg").read().split()[:3]
    threads = args.threads if args.threads is not None else "unset (Tarvo's choice; the floor Mesa's own)"
    print(f"cores {args.cores}, LP_NUM_THREADS {threads}, {args.rounds} rounds of {args.seconds:g} s "
          f"after {args.warmup:g} s, load average before: {' '.join(load)}")
    with tempfile.TemporaryDirectory(prefix="tarvo-frame-cost-") as home:
        for size_text in filter(None, args.sizes.split(",")):  # --sizes "" measures the start-up alone
            width, height = (int(v) for v in size_text.lower().split("x"))
            results = frame_costs(args, (width, height), states, home)
            floor = statistics.median(r[0] for r in results["floor"]) if results["floor"] else None
            print(f"\n{width} x {height}")
            print(f"  {'state':<44} {'CPU ms/frame':>12} {'x floor':>8} {'fps':>6} {'peak MB':>8}")
            for name, _, _ in states:
                runs = results[name]
                if not runs:
                    print(f"  {name:<44} {'(no figure)':>12}")
                    continue
                ms = statistics.median(r[0] for r in runs)
                fps = statistics.median(r[1] for r in runs)
                peaks = [r[2] for r in runs if r[2] is not None]
                peak = f"{max(peaks):.0f}" if peaks else "-"
                ratio = f"{ms / floor:.2f}" if floor else "-"
                spread = ""
                if len(runs) > 1:
                    spread = f"  ({min(r[0] for r in runs):.1f}-{max(r[0] for r in runs):.1f})"
                print(f"  {name:<44} {ms:12.1f} {ratio:>8} {fps:6.1f} {peak:>8}{spread}", flush=True)
        if not args.no_startup:
            picture = os.path.join(home, "ground-3840x2160.jpg")
            subprocess.run([os.path.join(args.bin, "bench_MakeGround"), picture, "3840", "2160"], check=True)
            times = startup_times(args, home, picture)
            if times:
                print(f"\nstart-up under --root, 3840 x 2160 JPEG ground, exec to first frame with cars: "
                      f"median {1000 * statistics.median(times):.0f} ms "
                      f"(runs: {', '.join(f'{1000 * t:.0f}' for t in times)})")
    print(f"load average after: {' '.join(open('/proc/loadavg').read().split()[:3])}")


if __name__ == "__main__":
    sys.exit(main())
