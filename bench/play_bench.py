#!/usr/bin/env python3
"""Benchmark: the play click to the first loadfile on mpv's pipe, under Wine.

  play_bench.py SMOKE_EXE FAKE_MPV FLOOR_EXE BINARY_DIR [runs]   (default 5 runs)

Each run starts the smoke build of the program against a fresh world of the
fake service, with the fake mpv laid at mpv\\mpv.exe, opens title 104 from
its poster on the home page and clicks the detail page's play button (the
same clicks as smoke_play.py, logged out: the title's episodes are free).
Measured: from the press of the play button (the host's clock just before
xdotool sends it) to the fake mpv's log line of the first loadfile it
received (the same real-time clock, read under Wine). That takes the click
through X and Wine, the play address request to the fake service, the start
of mpv.exe and the connection to its pipe.

Floor, measured in the same run by FLOOR_EXE (qv_bench_play_floor), two
starts before each play: the fake mpv started directly, with a shown window
to draw on, given the lines every player sends first, until its log line of
the loadfile (the same end as above): the part of the path no client code
can remove. Reported: both medians and their ratio.
Numbers are reported, never judged.
"""

import os
import re
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "smoke"))

import smoke_flows as flows  # noqa: E402  (shares the clicks and the trace)
import smoke_play  # noqa: E402
import smoke_window as sw  # noqa: E402

FAKESERVICE = os.path.join(SOURCE_DIR, "tests", "fakeservice", "fakeservice.py")


def one_play(exe, fake_mpv, bench_dir):
    """Milliseconds from the play press to the first loadfile, or a Failure."""
    app = flows.App(exe, bench_dir, bench_dir, "play")
    try:
        mpv_log = smoke_play.install(app, fake_mpv, [("QV_FAKE_MPV_STAMP", "1"),
                                                      ("QV_FAKE_MPV_DURATION", "600")])
        app.start()
        play = smoke_play.open_title(app, smoke_play.VOD)
        pressed = app.click(play)
        line = sw.wait_for("loadfile on the pipe", 30, lambda: smoke_play.loadfiles(mpv_log),
                           interval=0.05)[0]
        stamp = float(line.split(" ", 1)[0])
        return stamp - pressed * 1000.0
    finally:
        app.close()


def floor_runs(floor_exe, fake_mpv, runs):
    out = subprocess.run(["wine", floor_exe, sw.windows_path(fake_mpv), str(runs)],
                         stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=600)
    values = [float(v) for v in re.findall(r"floor ([0-9.]+) ms", out.stdout)]
    if out.returncode != 0 or len(values) != runs:
        raise sw.Failure("floor program failed (%d): %s" % (out.returncode, out.stderr.strip()))
    return values


def main():
    if len(sys.argv) < 5:
        print(__doc__, file=sys.stderr)
        return 2
    exe, fake_mpv, floor_exe, binary_dir = sys.argv[1:5]
    runs = int(sys.argv[5]) if len(sys.argv) > 5 else 5
    bench_dir = os.path.join(os.path.abspath(binary_dir), "smoke", "bench-play")
    state_dir = os.path.join(bench_dir, "fakeservice")
    os.makedirs(state_dir, exist_ok=True)
    xvfb = None
    service = False
    try:
        xvfb = sw.start_own_display()
        sw.prepare_wine()
        # A control server of its own: App reads its port from
        # bench_dir/fakeservice/port, as the tests read the fixture's.
        subprocess.run(["/usr/bin/python3", FAKESERVICE, "--daemon", "--state-dir", state_dir],
                       check=True, stdout=subprocess.DEVNULL)
        service = True
        floor, plays = [], []
        for i in range(runs):
            # Interleaved, so that both sides see the machine as it is then.
            floor += floor_runs(floor_exe, fake_mpv, 2)
            ms = one_play(exe, fake_mpv, bench_dir)
            flows.log("run %d: play click to first loadfile %.1f ms (floor %.1f, %.1f)"
                      % (i + 1, ms, floor[-2], floor[-1]))
            plays.append(ms)
        play_median, floor_median = statistics.median(plays), statistics.median(floor)
        print("play click to first loadfile: median %.1f ms (%d runs); floor, fake mpv "
              "started to its log of the loadfile: median %.1f ms (%d runs); ratio %.2fx"
              % (play_median, runs, floor_median, len(floor), play_median / floor_median),
              flush=True)
        return 0
    except sw.Failure as e:
        print("FAILED: %s" % e, file=sys.stderr)
        return 1
    finally:
        if service:
            subprocess.run(["/usr/bin/python3", FAKESERVICE, "--stop", "--state-dir", state_dir],
                           stdout=subprocess.DEVNULL)
        if xvfb is not None:
            xvfb.kill()
            xvfb.wait()


if __name__ == "__main__":
    sys.exit(main())
