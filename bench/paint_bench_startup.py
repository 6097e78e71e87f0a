#!/usr/bin/env python3
"""Benchmark: start-up of QuorvexNative under Wine to its first painted frame,
and its resident memory on the home page, each against an empty Win32 window
measured in the same run.

  paint_bench_startup.py SMOKE_EXE EMPTY_EXE BINARY_DIR [rounds]   (default 8)

Each round runs, one after the other (so both sides see the same machine),
each start QUIET_S after the one before has ended:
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
    settled (the program: on the home page, its posters in), and what it is
    made of (anonymous memory, mapped files, shared memory: the window's
    surface with the X server); and again 8 s after the first page, once the
    threads of the start-up requests have ended;
  - on the first start, after home: the resident memory after 10 pages
    opened by clicks (the sidebar's pages and titles' detail pages), and
    after the same 10 once more, each against the floor: what the caches
    hold once they are warm, and whether it still grows.
Reported: medians, and each figure of the program beside the floor's with
their ratio (median over median). Numbers are reported, never judged.
"""

import json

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
# Before every start, whichever it is: the one before has ended, and Wine and
# the X server have finished tearing it down. Without this pause the later
# start alone followed the first start's exit (a process of 60 MiB and many
# windows), and an empty window started at that moment took a median 211 ms
# against 182 ms for one started after a later start's exit (6 rounds).
QUIET_S = 1.0
# Read once more this long after the first page: by then the threads of the
# start-up requests have ended (Wine's pool keeps an idle thread about 5 s).
LATE_S = 8.0

MOVIE_CARDS = 100000  # region ids of the title cards from here up
# The 10 pages of a tour, none of which asks for a login: a sidebar entry
# (the four channels, the filter, the playlists, the requests) or the detail
# page of the nth title card of the page shown.
TOUR = (("nav", 1), ("card", 0), ("nav", 2), ("card", 1), ("nav", 3), ("nav", 5), ("nav", 4),
        ("card", 2), ("nav", 6), ("nav", 7))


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


MEMORY_PARTS = ("VmRSS", "RssAnon", "RssFile", "RssShmem")


def resident(window):
    """{"VmRSS": KiB, "RssAnon": ..., "RssFile": ..., "RssShmem": ...} of
    the process behind window."""
    pid = sw.xdotool("getwindowpid", window, check=False).strip()
    if not pid.isdigit():
        raise sw.Failure("no process id for window %s" % window)
    parts = {}
    with open("/proc/%s/status" % pid) as f:
        for line in f:
            name = line.split(":", 1)[0]
            if name in MEMORY_PARTS:
                parts[name] = int(line.split()[1])
    if "VmRSS" not in parts:
        raise sw.Failure("no VmRSS for process %s" % pid)
    return parts


def last_regions(err):
    with open(err, "rb") as f:
        lines = [line for line in f.read().decode("utf-8", "replace").splitlines()
                 if line.startswith("regions {")]
    for line in reversed(lines):
        try:
            return len(lines), json.loads(line[len("regions "):])["regions"]
        except ValueError:
            continue  # still being written
    return len(lines), []


def tour(window, err):
    """Opens the 10 pages of TOUR by clicks, each once its page is painted."""
    x0, y0, _, _ = sw.window_origin(window)
    for what, arg in TOUR:
        if what == "nav":
            pick = lambda r: r["kind"] == 1 and r["arg1"] == arg and r["id"] < 30  # noqa: E731
        else:
            pick = lambda r: r["id"] >= MOVIE_CARDS and r["y"] >= 60  # noqa: E731
        seen, regions = sw.wait_for("%s %d" % (what, arg), 30,
                                    lambda: (lambda n, rs: (n, [r for r in rs if pick(r)])
                                             if any(pick(r) for r in rs) else None)(
                                        *last_regions(err)))
        target = regions[min(arg, len(regions) - 1)] if what == "card" else regions[0]
        sw.xdotool("mousemove", x0 + int(target["x"] + target["w"] / 2),
                   y0 + int(target["y"] + target["h"] / 2))
        time.sleep(0.15)
        seen = last_regions(err)[0]
        sw.xdotool("click", "1")
        # The page's layout, then its posters.
        sw.wait_for("the page after %s %d" % (what, arg), 30,
                    lambda: last_regions(err)[0] > seen, interval=0.05)
        time.sleep(0.5)


def one_start(exe, run_dir, title, want_page, keep_state, measure_memory, tours=0):
    """(first frame ms, first page ms or None, resident memory or None, and
    the resident memory after each of the tours)."""
    appdata = os.path.join(run_dir, "appdata")
    local = os.path.join(run_dir, "local")
    if not keep_state:
        subprocess.run(["rm", "-rf", run_dir], check=True)
    os.makedirs(appdata, exist_ok=True)
    os.makedirs(local, exist_ok=True)
    err = os.path.join(run_dir, "stderr.log")
    before = set(sw.windows_named(title))
    time.sleep(QUIET_S)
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
            memory = resident(ours[0])
            time.sleep(LATE_S - SETTLE_S)
            memory["late"] = resident(ours[0])["VmRSS"]
        toured = []
        for _ in range(tours):
            tour(ours[0], err)
            time.sleep(SETTLE_S)
            toured.append(resident(ours[0]))
        sw.xdotool("windowfocus", "--sync", ours[0])
        sw.xdotool("key", "alt+F4")
        sw.wait_exit(proc, 30)
        return frame, page, memory, toured
    finally:
        sw.stop_program(proc)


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
            results["first"].append(one_start(exe, run_dir, "^Lumavo$", True, False, True, 2))
            results["later"].append(one_start(exe, run_dir, "^Lumavo$", True, True, False))

        def median(which, i):
            return statistics.median(r[i] for r in results[which])

        def memory(which, part, after=None):
            if after is None:
                return statistics.median(r[2][part] for r in results[which])
            return statistics.median(r[3][after][part] for r in results[which])

        floor_frame, floor_memory = median("floor", 0), memory("floor", "VmRSS")
        print("start-up: %d rounds, each the empty window, a first start, a later start"
              % rounds, flush=True)
        row("first start (fresh profile), frame", median("first", 0), floor_frame, "ms ")
        row("later start, frame", median("later", 0), floor_frame, "ms ")
        print("start-up, %-34s %9.1f ms    (first page, after the bootstrap)"
              % ("first start, page", median("first", 1)), flush=True)
        print("start-up, %-34s %9.1f ms    (first page, after the bootstrap)"
              % ("later start, page", median("later", 1)), flush=True)
        row("resident memory on home", memory("first", "VmRSS") / 1024.0,
            floor_memory / 1024.0, "MiB")
        row("resident memory on home, %.0f s" % LATE_S, memory("first", "late") / 1024.0,
            memory("floor", "late") / 1024.0, "MiB")
        for part, label in (("RssAnon", "anonymous"), ("RssFile", "mapped files"),
                            ("RssShmem", "shared (window surface)")):
            print("start-up, %-34s %9.1f MiB   floor %9.1f MiB   (part of the above)"
                  % ("  of which " + label, memory("first", part) / 1024.0,
                     memory("floor", part) / 1024.0), flush=True)
        row("resident memory after 10 pages", memory("first", "VmRSS", 0) / 1024.0,
            floor_memory / 1024.0, "MiB")
        row("resident memory after 20 pages", memory("first", "VmRSS", 1) / 1024.0,
            floor_memory / 1024.0, "MiB")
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
