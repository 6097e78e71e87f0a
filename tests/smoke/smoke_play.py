#!/usr/bin/env python3
"""End-to-end playback of the smoke build under Wine, by clicks, from the home
page to a playing episode and the next one.

  smoke_play.py EXE FAKE_MPV

The program and the fake mpv are laid out as a user's installation has them
(mpv\\mpv.exe beside the program) in a folder of the run. The flow logs in
(watch time is reported for a signed-in user), clicks title 104's poster on
the home page, then the detail page's play button, and checks against the
fake-service world and the fake mpv's log: the play address asked for, mpv
started with the player's command line on the video window, loadfile written
to the pipe with that address, the viewer heartbeat, watch time reported,
and, at the end of the short pretend file, the next episode asked for and
loaded. Regions to click come from the smoke build's "regions" trace (see
smoke_flows.py), whose retry-once policy this test shares. Screenshots of
home, the detail page and the player window are kept in
$QV_BINARY_DIR/smoke/flow-play.
"""

import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import smoke_flows as flows  # noqa: E402
import smoke_window as sw  # noqa: E402

VOD = 104  # six free episodes
PLAY = 18  # the detail page's play button (ActionKind::Play)
PLAYER_TITLE = "欢乐厨房"  # the player window's caption starts with the title


def install(app, fake_mpv, env=()):
    """Lays the program and the fake mpv out in the run's folder and points
    the run at that copy; returns the fake mpv's log."""
    folder = os.path.join(app.run, "app")
    os.makedirs(os.path.join(folder, "mpv"))
    program = os.path.join(folder, os.path.basename(app.exe))
    shutil.copy(app.exe, program)
    shutil.copy(fake_mpv, os.path.join(folder, "mpv", "mpv.exe"))
    mpv_log = os.path.join(app.run, "mpv.log")
    app.exe = program
    app.env += [("QV_FAKE_MPV_LOG", sw.windows_path(mpv_log))] + list(env)
    return mpv_log


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return ""


def loadfiles(mpv_log):
    return [ln for ln in read(mpv_log).splitlines() if '"loadfile"' in ln]


def open_title(app, vod):
    """From the home page, a click on the title's poster opens its detail
    page; returns the play button's region."""
    poster = app.scroll_until("title %d's poster on the home page" % vod, lambda: app.whole_region(
        lambda r: r["id"] == flows.MOVIE_CARDS + vod and r["kind"] == 11))
    app.mark()
    app.click(poster)
    app.wait_call("the title", lambda c: c["path"] == "/movie/%d" % vod)
    return app.wait_region("the detail page's play button", lambda r: r["kind"] == PLAY, 30)


def start_compositor():
    """xcompmgr blends the layered overlay and spinner over the fake mpv's
    picture for the screenshots; without it they cover it unblended."""
    try:
        return subprocess.Popen(["xcompmgr", "-n"], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
    except OSError:
        flows.log("no xcompmgr: the screenshots show the overlay unblended")
        return None


def run_play(app, fake_mpv):
    compositor = start_compositor()
    try:
        play_flow(app, fake_mpv)
    finally:
        if compositor is not None:
            compositor.kill()
            compositor.wait()


def play_flow(app, fake_mpv):
    # The pretend file opens slowly enough for the loading spinner's shot.
    mpv_log = install(app, fake_mpv, [("QV_FAKE_MPV_DURATION", "12"),
                                      ("QV_FAKE_MPV_OPEN_MS", "3000")])
    app.start()
    app.shot("home")
    app.login()
    play = open_title(app, VOD)
    app.shot("detail")

    app.mark()
    app.click(play)
    plays = app.wait_call("the play address request", lambda c: c["method"] == "GET"
                          and c["path"].startswith("/play/"), timeout=30)
    first_pid = plays["path"]
    if plays["params"].get("vid") not in (str(VOD), VOD):
        raise sw.Failure("play request for another title: %s" % plays)

    start_line = sw.wait_for("mpv to start", 30, lambda: [
        ln for ln in read(mpv_log).splitlines() if ln.startswith("start ")])[0]
    for option in ("--wid=", "--input-ipc-server=\\\\.\\pipe\\quorvex-", "--no-osc",
                   "--keep-open=yes", "--input-default-bindings=no", "--idle=yes"):
        if option not in start_line:
            raise sw.Failure("mpv command line lacks %s: %s" % (option, start_line))
    loadfile = sw.wait_for("loadfile on the pipe", 30, lambda: loadfiles(mpv_log))[0]
    if "/media/%d/" % VOD not in loadfile:
        raise sw.Failure("loadfile of another address: " + loadfile)
    flows.log("mpv started, pipe connected: " + loadfile)

    player = sw.wait_for("the player window", 30, lambda: [
        w for w in sw.windows_named(PLAYER_TITLE) if w not in app.windows])
    app.windows += player
    app.shot("player-loading", player[0])
    app.wait_call("the viewer heartbeat", lambda c: c["method"] == "POST"
                  and c["path"] == "/vods/%d/viewer" % VOD, since=0, timeout=30)
    sw.wait_for("the file to open", 30, lambda: "opened" in read(mpv_log).splitlines())
    app.shot("player", player[0])

    report = app.wait_call("watch time reported", lambda c: c["method"] == "POST"
                           and c["path"] == "/watch-time/update", since=0, timeout=60)
    body = report["body"]
    if body.get("vod_id") != VOD or body.get("episode") != 1 or body.get("position", 0) < 3:
        raise sw.Failure("unexpected watch report: %s" % report)
    flows.log("watch time reported: %s" % body)

    nxt = app.wait_call("the next episode", lambda c: c["method"] == "GET"
                        and c["path"].startswith("/play/") and c["path"] != first_pid,
                        since=0, timeout=60)
    flows.log("next episode asked for: %s %s" % (nxt["path"], nxt["params"]))
    second = sw.wait_for("the next episode's loadfile", 30,
                         lambda: loadfiles(mpv_log)[1:])[0]
    if "/media/%d/" % VOD not in second or second == loadfile:
        raise sw.Failure("the next episode's loadfile: %s (first: %s)" % (second, loadfile))
    flows.log("next episode loaded: " + second)
    app.shot("player-next", player[0])


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    exe, fake_mpv = sys.argv[1], sys.argv[2]
    return flows.run_flow("play", exe, lambda app: run_play(app, fake_mpv))


if __name__ == "__main__":
    sys.exit(main())
