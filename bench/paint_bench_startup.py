#!/usr/bin/env python3
"""Benchmark: start-up of QuorvexNative under Wine to its first painted frame,
and its resident memory on the home page, each against an empty Win32 window
measured in the same run.

  paint_bench_startup.py SMOKE_EXE EMPTY_EXE BINARY_DIR [rounds]   (default 8)

Each round runs, one after the other (so both sides see the same machine):
  - the floor, EMPTY_EXE (qv_bench_empty_window): a window of the main
    window's size that paints its background once;
  - the program's smoke build with a fresh profile (no state.json yet);
  - the program again with the state that run left (a later start).
The program runs against a fake-service world of its own on the smoke entry
port. Measured:
  - first frame: process creation to the end of the first whole paint, as
    the program (and the floor) write it themselves;
  - first page (the program): process creation to the first paint of a page;
  - resident memory: the Wine process's VmRSS once the window is up and has
    settled (the program: on the home page, its posters in).
Reported: medians, and each figure of the program beside the floor's with
their ratio (median over median). Numbers are reported, never judged.
"""

import os
import re
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "smoke"))

import smoke_window as sw  # noqa: E402  (shares the Wine and X helpers)

SETTLE_S = 2.0  # before resident memory is read: posters and late allocations in


def start_world(port):
    proc = subprocess.Popen(["/usr/bin/python3",
                             os.path.join(SOURCE_DIR, "tests", "fakeservice", "fakeservice.py"),
                             "--serve-world", "--port", str(port)],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = proc.stdout.readline()
    if '"entry"' not in line:
        proc.kill()
        raise sw.Failure("fake service did not start on port %d" % port)
    return proc


def resident_kib(window):
    pid = sw.xdotool("getwindowpid", window, check=False).strip()
    if not pid.isdigit():
        raise sw.Failure("no process id for window %s" % window)
    with open("/proc/%s/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise sw.Failure("no VmRSS for process %s" % pid)


def one_start(exe, run_dir, title, want_page, keep_state, measure_memory):
    """(first frame ms, first page ms or None, resident KiB or None)."""
    appdata = os.path.join(run_dir, "appdata")
    local = os.path.join(run_dir, "local")
    if not keep_state:
        subprocess.run(["rm", "-rf", run_dir], check=True)
    os.makedirs(appdata, exist_ok=True)
    os.makedirs(local, exist_ok=True)
    err = os.path.join(run_dir, "stderr.log")
    before = set(sw.windows_named(title))
    proc = sw.start_program(exe, appdata, local, err)
    ours = []
    try:
        marker = "first page" if want_page else "first frame"

        def trace():
            with open(err, "rb") as f:
                text = f.read().decode("utf-8", "replace")
            return text if marker in text else None

        text = sw.wait_for(marker, 90, trace, interval=0.02)
        frame = float(re.search(r"first frame ([0-9.]+) ms", text).group(1))
        page = float(re.search(r"first page ([0-9.]+) ms", text).group(1)) if want_page else None
        ours = sw.wait_for("the window", 30,
                           lambda: [w for w in sw.windows_named(title) if w not in before])
        memory = None
        if measure_memory:
            time.sleep(SETTLE_S)
            memory = resident_kib(ours[0])
        sw.xdotool("windowfocus", "--sync", ours[0])
        sw.xdotool("key", "alt+F4")
        sw.wait_exit(proc, 30)
        return frame, page, memory
    finally:
        sw.stop_program(proc, ours)


def row(label, ours, floor, unit):
    print("start-up, %-34s %9.1f %s   floor %9.1f %s   ratio %5.2f"
          % (label, ours, unit, floor, unit, ours / floor), flush=True)


def main():
    if len(sys.argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    exe, empty_exe, binary_dir = sys.argv[1], sys.argv[2], sys.argv[3]
    rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 8
    out = os.path.join(binary_dir, "smoke", "bench-startup")
    xvfb = None
    world = None
    try:
        xvfb = sw.start_own_display()
        sw.prepare_wine()
        world = start_world(sw.ENTRY_PORT)
        run_dir = os.path.join(out, "run")
        floor_dir = os.path.join(out, "floor")
        # Warm Wine's own caches once on each side before anything counts.
        one_start(empty_exe, floor_dir, "^QvBenchEmptyWindow$", False, False, False)
        one_start(exe, run_dir, "^Lumavo$", True, False, False)
        results = {"floor": [], "first": [], "later": []}
        for _ in range(rounds):
            results["floor"].append(
                one_start(empty_exe, floor_dir, "^QvBenchEmptyWindow$", False, False, True))
            results["first"].append(one_start(exe, run_dir, "^Lumavo$", True, False, True))
            results["later"].append(one_start(exe, run_dir, "^Lumavo$", True, True, False))

        def median(which, i):
            return statistics.median(r[i] for r in results[which])

        floor_frame, floor_memory = median("floor", 0), median("floor", 2)
        print("start-up: %d rounds, each the empty window, a first start, a later start"
              % rounds, flush=True)
        row("first start (fresh profile), frame", median("first", 0), floor_frame, "ms ")
        row("later start, frame", median("later", 0), floor_frame, "ms ")
        print("start-up, %-34s %9.1f ms    (first page, after the bootstrap)"
              % ("first start, page", median("first", 1)), flush=True)
        print("start-up, %-34s %9.1f ms    (first page, after the bootstrap)"
              % ("later start, page", median("later", 1)), flush=True)
        row("resident memory on home", median("first", 2) / 1024.0, floor_memory / 1024.0,
            "MiB")
        return 0
    except sw.Failure as e:
        print("FAILED: %s" % e, file=sys.stderr)
        return 1
    finally:
        if world is not None:
            world.kill()
            world.wait()
        if xvfb is not None:
            xvfb.kill()
            xvfb.wait()


if __name__ == "__main__":
    sys.exit(main())
