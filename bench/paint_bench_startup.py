#!/usr/bin/env python3
"""Benchmark: start-up of QuorvexNative under Wine to its first painted frame.

  paint_bench_startup.py SMOKE_EXE BINARY_DIR [runs]     (default 8 runs)

Runs the smoke build of the program against a fake-service world of its own
on the smoke entry port, once per run, and reports medians of:
  - first frame: process creation to the end of the first whole paint (the
    connecting screen), measured by the program itself;
  - first page: process creation to the first paint of a page (bootstrap
    answered), measured by the program itself;
  - launch to first page: from starting "wine" to the program's line about
    its first page, seen from outside (includes Wine's own start).
Each is reported for a first run (no state.json yet) and for a later run (the
state of the previous run kept). Numbers are reported, never judged.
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


def one_run(exe, run_dir, keep_state):
    appdata = os.path.join(run_dir, "appdata")
    local = os.path.join(run_dir, "local")
    if not keep_state:
        subprocess.run(["rm", "-rf", run_dir], check=True)
    os.makedirs(appdata, exist_ok=True)
    os.makedirs(local, exist_ok=True)
    err = os.path.join(run_dir, "stderr.log")
    before = set(sw.windows_named("^Lumavo$"))
    launched = time.monotonic()
    proc = sw.start_program(exe, appdata, local, err)
    ours = []
    try:
        def page_line():
            with open(err, "rb") as f:
                text = f.read().decode("utf-8", "replace")
            return text if "first page" in text else None

        text = sw.wait_for("the first page", 90, page_line, interval=0.02)
        outside = (time.monotonic() - launched) * 1000.0
        frame = float(re.search(r"first frame ([0-9.]+) ms", text).group(1))
        page = float(re.search(r"first page ([0-9.]+) ms", text).group(1))
        ours = sw.wait_for("the main window", 30,
                           lambda: [w for w in sw.windows_named("^Lumavo$") if w not in before])
        sw.xdotool("windowfocus", "--sync", ours[0])
        sw.xdotool("key", "alt+F4")
        sw.wait_exit(proc, 30)
        return frame, page, outside
    finally:
        sw.stop_program(proc, ours)


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    exe, binary_dir = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 8
    out = os.path.join(binary_dir, "smoke", "bench-startup")
    xvfb = None
    world = None
    try:
        xvfb = sw.start_own_display()
        sw.prepare_wine()
        world = start_world(sw.ENTRY_PORT)
        run_dir = os.path.join(out, "run")
        for label, keep in (("first run", False), ("later run", True)):
            if keep:
                one_run(exe, run_dir, False)  # leaves the state the later runs start from
            results = [one_run(exe, run_dir, keep) for _ in range(runs)]
            frames, pages, outside = zip(*results)
            print("start-up, %-9s  first frame median %7.1f ms  first page median %7.1f ms  "
                  "launch to first page median %7.1f ms  (%d runs)"
                  % (label, statistics.median(frames), statistics.median(pages),
                     statistics.median(outside), runs), flush=True)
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
