#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""vorn-loader in large windows without a graphics processor, under a virtual X server.

  window_sizes.py BUILD [BUILD ...] [--seconds S] [--runs N] [--sizes WxH,...] [--ways ...]

For each build (the first is "after", any other a baseline, run in turn with it), each window
size (960x720, 1920x1440, 3840x2880 by default) and each way of drawing, it runs the show N
times: the setup keys 1 1 1 4, S seconds of the scroller, then Space (the fade-out and the end
screen). From the frame log (--frame-log) and the trace (--trace) of each run it takes:
  - the first frame: from the start of the process to the end of the first present that drew;
  - the scroller: the share of one core of vorn-loader and of the X server over the middle of
    the scroll, the presents' duration (median, largest) and the frames that were late;
  - the fades (from the switch to the graphics mode to the music's first level read, and from
    the last level read to the switch back to text): each drawn present's duration (median,
    largest; the switch of mode's whole redraw is the first of them) and the late frames.
A frame is late when its present was not done before the next frame began, or when it was
never taken. Prints one markdown table.
Needs Xvfb, xdotool and python3.
"""
import argparse
import json
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import frame_log  # noqa: E402

WAYS = {
    # name: (arguments, environment)
    "surface": (["--renderer", "surface"], {}),
    # The default way when SDL's software renderer is asked for by its variable.
    "software-auto": ([], {"SDL_RENDER_DRIVER": "software"}),
    # SDL's software renderer itself.
    "software-renderer": (["--renderer", "gpu"], {"SDL_RENDER_DRIVER": "software"}),
}


def start_xvfb(width, height):
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24",
         "-nolisten", "tcp", "-noreset"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            raise SystemExit("Xvfb did not start")
        number += chunk
    os.close(read_end)
    return server, ":" + number.decode().strip()


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def xdotool(display, *args):
    subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=display),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def trace_phases(path):
    """The virtual seconds of the switches to graphics and back, and of the first and last
    level reads."""
    to_graphics = to_text = first_level = last_level = None
    with open(path) as f:
        for line in f:
            event = json.loads(line)
            if event.get("ev") == "mode":
                if event["mode"] == 19 and to_graphics is None:
                    to_graphics = event["t"]
                elif event["mode"] == 3 and to_graphics is not None:
                    to_text = event["t"]
            elif event.get("ev") == "level":
                if first_level is None:
                    first_level = event["t"]
                last_level = event["t"]
    return to_graphics, first_level, last_level, to_text


def one_run(build, display, xvfb, size, way, seconds, work):
    args, extra_env = WAYS[way]
    log = os.path.join(work, "frames.log")
    trace = os.path.join(work, "trace.jsonl")
    env = dict(os.environ, DISPLAY=display, VORN_BENCH="1", **extra_env)
    env.pop("WAYLAND_DISPLAY", None)
    env.setdefault("SDL_AUDIODRIVER", "dummy")
    launched = time.monotonic_ns()
    loader = subprocess.Popen(
        [os.path.join(build, "bin", "vorn-loader"), "--window", size, "--frame-log", log,
         "--trace", trace, *args],
        cwd=os.path.join(build, "bin"), env=env, stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL)
    try:
        for _ in range(100):
            if subprocess.run(["xdotool", "search", "--name", "^VORN$"],
                              env=dict(os.environ, DISPLAY=display),
                              stdout=subprocess.DEVNULL).returncode == 0:
                break
            time.sleep(0.1)
        time.sleep(1)
        for key in "1114":
            xdotool(display, "key", key)
            time.sleep(0.3)
        # The middle of the scroll: after the fade-in, before the key.
        time.sleep(3)
        loader_before, server_before = cpu_seconds(loader.pid), cpu_seconds(xvfb.pid)
        measured_from = time.monotonic_ns()
        time.sleep(seconds)
        loader_cpu = cpu_seconds(loader.pid) - loader_before
        server_cpu = cpu_seconds(xvfb.pid) - server_before
        measured = (time.monotonic_ns() - measured_from) / 1e9
        time.sleep(1)
        xdotool(display, "key", "space")
        # The fade-out, then the end screen's first seconds.
        time.sleep(3)
    finally:
        loader.send_signal(signal.SIGTERM)
        loader.wait(30)
    origin, frames = frame_log.read(log)
    first = frame_log.figures(log, launched_ns=launched).get("first_frame_ms", float("nan"))
    to_graphics, first_level, last_level, to_text = trace_phases(trace)
    scroll_from = (measured_from - origin) / 1e9
    scroll = [f for f in frames if scroll_from * 1e9 <= f[1] < (scroll_from + measured) * 1e9]
    fades = []
    if to_graphics is not None and first_level is not None:
        fades.append([f for f in frames if to_graphics * 1e9 <= f[1] < first_level * 1e9])
    if last_level is not None and to_text is not None:
        fades.append([f for f in frames if last_level * 1e9 < f[1] <= to_text * 1e9])
    return {
        "first": first,
        "loader_cpu": 100 * loader_cpu / measured,
        "server_cpu": 100 * server_cpu / measured,
        "scroll": scroll,
        "fades": fades,
    }


def late(frames):
    n = sum(1 for f in frames if f[2] > frame_log.frame_start(f[0] + 1))
    numbers = [f[0] for f in frames]
    return n + sum(b - a - 1 for a, b in zip(numbers, numbers[1:]) if b > a + 1)


def row(label, runs):
    scroll_took = [(f[2] - f[1]) / 1e6 for r in runs for f in r["scroll"] if f[3]]
    fade_took = [(f[2] - f[1]) / 1e6 for r in runs for fade in r["fades"] for f in fade if f[3]]

    def spread(values):
        values = sorted(values)
        return f"{values[0]:.1f} / {statistics.median(values):.1f} / {values[-1]:.1f}"

    def median_max(values):
        if not values:
            return "none"
        return f"{statistics.median(values):.2f} / {max(values):.2f}"

    cells = [
        label,
        spread([r["first"] for r in runs]),
        spread([r["loader_cpu"] for r in runs]),
        spread([r["server_cpu"] for r in runs]),
        median_max(scroll_took),
        f"{sum(late(r['scroll']) for r in runs)} of {sum(len(r['scroll']) for r in runs)}",
        median_max(fade_took),
        f"{sum(late(fade) for r in runs for fade in r['fades'])} of "
        f"{sum(len(fade) for r in runs for fade in r['fades'])}",
    ]
    return "| " + " | ".join(cells) + " |"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("builds", nargs="+")
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--sizes", default="960x720,1920x1440,3840x2880")
    parser.add_argument("--ways", default=",".join(WAYS))
    args = parser.parse_args()
    sizes = args.sizes.split(",")
    ways = args.ways.split(",")
    widest = max(int(s.split("x")[0]) for s in sizes)
    tallest = max(int(s.split("x")[1]) for s in sizes)
    xvfb, display = start_xvfb(widest, tallest)
    builds = [os.path.abspath(b) for b in args.builds]
    with open("/proc/loadavg") as f:
        load = " ".join(f.read().split()[:3])
    print(f"Under Xvfb ({widest}x{tallest}x24), SDL_AUDIODRIVER=dummy, {args.runs} runs of "
          f"{args.seconds:g} s of the scroller each; load average {load} at the start.")
    print()
    print("| window, way, build | first frame, ms (min / median / max) | vorn-loader CPU, % "
          "of a core | Xvfb CPU, % | scroller presents, ms (median / max) | scroller late "
          "frames | fade presents, ms (median / max) | fade late frames |")
    print("|---|---|---|---|---|---|---|---|")
    try:
        with tempfile.TemporaryDirectory() as work:
            for size in sizes:
                for way in ways:
                    runs = {b: [] for b in builds}
                    # The builds in turn, so that a change of the machine's load falls on both.
                    for _ in range(args.runs):
                        for build in builds:
                            runs[build].append(
                                one_run(build, display, xvfb, size, way, args.seconds, work))
                    for i, build in enumerate(builds):
                        name = "after" if i == 0 else "before"
                        if len(builds) == 1:
                            name = os.path.basename(os.path.dirname(build))
                        print(row(f"{size}, {way}, {name}", runs[build]), flush=True)
    finally:
        xvfb.terminate()
        xvfb.wait()
    with open("/proc/loadavg") as f:
        print(f"\nLoad average at the end: {' '.join(f.read().split()[:3])}.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
