#!/usr/bin/env python3
"""What `tarvo --wallpaper` costs on a Wayland output: shown, covered, and at a lower rate.

Starts Debian's sway on its headless backend (as an unprivileged user when
run as root, since sway refuses root) with one output of the size given, and
runs `tarvo --wallpaper` on it at the default rate and at each --delay given.
For each it measures the CPU time the process uses per second over a span:
while its background is shown, and while a full-screen window (weston's
flower) covers it, when the compositor asks for no frames.

Run it by hand, on an otherwise quiet machine:
    bench/wallpaper-cost.py --bin build/stage/bin --size 1920x1080
It is no test: its figures depend on the machine and its load.
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SWAY_USER = 65534  # nobody: sway needs only its runtime folder


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def start_sway(runtime, size):
    config = os.path.join(runtime, "config")
    with open(config, "w") as f:
        f.write(f"output HEADLESS-1 resolution {size}\nfor_window [title=\".*\"] fullscreen enable\n")
    env = {"PATH": "/usr/bin:/bin", "XDG_RUNTIME_DIR": runtime, "HOME": runtime, "WLR_BACKENDS": "headless",
           "WLR_RENDERER": "pixman", "WLR_LIBINPUT_NO_DEVICES": "1"}
    args = ["/usr/bin/sway", "-c", config]
    if os.getuid() == 0:
        os.chown(runtime, SWAY_USER, SWAY_USER)
        os.chown(config, SWAY_USER, SWAY_USER)
        args = ["/usr/bin/setpriv", f"--reuid={SWAY_USER}", f"--regid={SWAY_USER}", "--clear-groups"] + args
    os.chmod(runtime, 0o700)
    sway = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(400):
        sockets = [n for n in os.listdir(runtime) if n.startswith("wayland-") and not n.endswith(".lock")]
        if sockets:
            return sway, sockets[0]
        time.sleep(0.05)
    sway.terminate()
    raise RuntimeError("sway did not start")


def measure(tarvo_bin, client_env, delay, span, settle):
    args = [os.path.join(tarvo_bin, "tarvo"), "--wallpaper", "--ground", "desktop"]
    if delay is not None:
        args += ["--delay", str(delay)]
    with tempfile.TemporaryDirectory(prefix="tarvo-bench-") as home:
        env = dict(client_env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
                   XDG_DATA_HOME=os.path.join(home, "data"))
        tarvo = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(settle)
            before = cpu_seconds(tarvo.pid)
            time.sleep(span)
            shown = (cpu_seconds(tarvo.pid) - before) / span
            window = subprocess.Popen(["/usr/bin/weston-flower"], env=client_env, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
            time.sleep(settle)
            before = cpu_seconds(tarvo.pid)
            time.sleep(span)
            covered = (cpu_seconds(tarvo.pid) - before) / span
            window.terminate()
            window.wait()
        finally:
            tarvo.send_signal(signal.SIGTERM)
            tarvo.wait()
    return shown, covered


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", default="build/stage/bin", help="folder of the tarvo program")
    parser.add_argument("--size", default="1920x1080", help="the output's size")
    parser.add_argument("--delays", default="100000", help="comma-separated --delay values besides the default")
    parser.add_argument("--span", type=float, default=5.0, help="seconds measured in each state")
    parser.add_argument("--settle", type=float, default=3.0, help="seconds before each measurement")
    options = parser.parse_args()
    for tool in ("/usr/bin/sway", "/usr/bin/weston-flower"):
        if not os.access(tool, os.X_OK):
            sys.exit(f"{tool} is not installed (scripts/install-deps.sh --test installs it)")
    runtime = tempfile.mkdtemp(prefix="tarvo-bench-sway-")
    sway, socket = start_sway(runtime, options.size)
    client_env = dict(os.environ, XDG_RUNTIME_DIR=runtime, WAYLAND_DISPLAY=socket)
    client_env.pop("DISPLAY", None)
    try:
        print(f"tarvo --wallpaper on one {options.size} output, CPU seconds per second")
        print(f"{'rate':<22}{'shown':>10}{'covered':>10}")
        delays = [None] + [int(d) for d in options.delays.split(",") if d]
        for delay in delays:
            shown, covered = measure(options.bin, client_env, delay, options.span, options.settle)
            label = "default (35 a second)" if delay is None else f"--delay {delay}"
            print(f"{label:<22}{shown:>10.3f}{covered:>10.3f}")
    finally:
        sway.terminate()
        sway.wait()
        shutil.rmtree(runtime, ignore_errors=True)


if __name__ == "__main__":
    main()
