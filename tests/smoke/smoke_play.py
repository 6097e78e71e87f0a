#!/usr/bin/env python3
"""End-to-end playback of the smoke build under Wine, from a title to mpv.

  smoke_play.py EXE FAKE_MPV

The program and the fake mpv are laid out as a user's installation has them
(mpv\\mpv.exe beside the program) in a folder of the run. QV_SMOKE_PLAY makes
the smoke build log in as the fixture user, open title 104's detail page and
play its first episode through AppState::playEpisodeAt. The test then checks,
against the fake-service world and the fake mpv's log: the play address
asked for, mpv started with the player's command line on the video window,
loadfile written to the pipe with that address, the viewer heartbeat, watch
time reported, and, at the end of the short pretend file, the next episode.
Screenshots of the player window are kept in $QV_BINARY_DIR/smoke/run-play.
"""

import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import smoke_window as sw  # noqa: E402

VOD = 104  # six free episodes


def start(exe, appdata, local, mpv_log, stderr_path):
    env = [("APPDATA", sw.windows_path(appdata)), ("LOCALAPPDATA", sw.windows_path(local)),
           ("QV_SMOKE_PLAY", "%d:tester:secret123" % VOD), ("QV_FAKE_MPV_DURATION", "12"),
           ("QV_FAKE_MPV_LOG", sw.windows_path(mpv_log))]
    command = "".join("set %s=%s&& " % kv for kv in env) + sw.windows_path(exe)
    err = open(stderr_path, "wb")
    proc = sw.subprocess.Popen(["wine", "cmd", "/c", command], stdin=sw.subprocess.DEVNULL,
                               stdout=sw.subprocess.DEVNULL, stderr=err)
    err.close()
    return proc


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return ""


def run(exe, fake_mpv, out, binary_dir):
    run_dir = os.path.join(out, "run-play")
    shutil.rmtree(run_dir, ignore_errors=True)
    app = os.path.join(run_dir, "app")
    os.makedirs(os.path.join(app, "mpv"))
    appdata = os.path.join(run_dir, "appdata")
    local = os.path.join(run_dir, "local")
    os.makedirs(appdata)
    os.makedirs(local)
    program = os.path.join(app, os.path.basename(exe))
    shutil.copy(exe, program)
    shutil.copy(fake_mpv, os.path.join(app, "mpv", "mpv.exe"))
    mpv_log = os.path.join(run_dir, "mpv.log")
    stderr_path = os.path.join(run_dir, "stderr.log")

    base = sw.control_address(binary_dir)
    world = sw.control(base, "POST", "/__control/worlds", {"entry_port": sw.ENTRY_PORT})
    wid = world["id"]
    sw.log("world %s: entry %s" % (wid, world["entry"]))
    proc = start(program, appdata, local, mpv_log, stderr_path)
    windows = []

    def calls():
        return sw.control(base, "GET", "/__control/worlds/%s/calls?since=0" % wid)

    def of(method, prefix):
        return [c for c in calls() if c["method"] == method and c["path"].startswith(prefix)]

    try:
        sw.wait_for("the smoke build to play", 90,
                    lambda: "smoke play %d" % VOD in read(stderr_path))
        sw.log("played through playEpisodeAt")
        plays = sw.wait_for("the play address request", 30, lambda: of("GET", "/play/"))
        first_pid = plays[0]["path"]
        if plays[0]["params"].get("vid") not in ("104", 104):
            raise sw.Failure("play request for another title: %s" % plays[0])

        start_line = sw.wait_for("mpv to start", 30, lambda: [
            ln for ln in read(mpv_log).splitlines() if ln.startswith("start ")])[0]
        for option in ("--wid=", "--input-ipc-server=\\\\.\\pipe\\quorvex-", "--no-osc",
                       "--keep-open=yes", "--input-default-bindings=no"):
            if option not in start_line:
                raise sw.Failure("mpv command line lacks %s: %s" % (option, start_line))
        loadfile = sw.wait_for("loadfile on the pipe", 30, lambda: [
            ln for ln in read(mpv_log).splitlines() if '"loadfile"' in ln])[0]
        if "/media/%d/" % VOD not in loadfile:
            raise sw.Failure("loadfile of another address: " + loadfile)
        sw.log("mpv started, pipe connected: " + loadfile)

        sw.wait_for("the viewer heartbeat", 30, lambda: of("POST", "/vods/%d/viewer" % VOD))
        windows = sw.wait_for("the player window", 30,
                              lambda: sw.windows_named("欢乐厨房"))
        time.sleep(1)
        shot = os.path.join(run_dir, "player.png")
        sw.subprocess.run(["import", "-window", "root", shot], check=True)
        sw.log("screenshot " + shot)

        reports = sw.wait_for("watch time reported", 60,
                              lambda: of("POST", "/watch-time/update"))
        body = reports[0]["body"]
        if body.get("vod_id") != VOD or body.get("position", 0) < 3:
            raise sw.Failure("unexpected watch report: %s" % reports[0])
        sw.log("watch time reported: %s" % body)

        def next_episode():
            return [c for c in of("GET", "/play/") if c["path"] != first_pid]
        nxt = sw.wait_for("the next episode", 60, next_episode)
        sw.log("next episode asked for: %s %s" % (nxt[0]["path"], nxt[0]["params"]))
        shot = os.path.join(run_dir, "player-next.png")
        sw.subprocess.run(["import", "-window", "root", shot], check=True)
    finally:
        sw.stop_program(proc, windows + sw.windows_named("Quorvex"))
        try:
            sw.control(base, "DELETE", "/__control/worlds/" + wid)
        except Exception:  # noqa: BLE001 - cleaning up only
            pass


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    exe, fake_mpv = sys.argv[1], sys.argv[2]
    binary_dir = os.environ["QV_BINARY_DIR"]
    out = os.path.join(binary_dir, "smoke")
    os.makedirs(out, exist_ok=True)
    xvfb = None
    try:
        if not sw.display_answers():
            xvfb = sw.start_own_display()
        sw.prepare_wine()
        run(exe, fake_mpv, out, binary_dir)
        return 0
    except sw.Failure as e:
        print("FAILED: %s" % e, file=sys.stderr, flush=True)
        return 1
    finally:
        if xvfb is not None:
            xvfb.kill()
            xvfb.wait()


if __name__ == "__main__":
    sys.exit(main())
