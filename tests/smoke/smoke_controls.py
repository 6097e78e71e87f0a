#!/usr/bin/env python3
"""The player's controls under Wine, driven by the pointer, with the fake mpv.

  smoke_controls.py EXE FAKE_MPV

A title is played from its detail page (as smoke_play.py does); then, on the
player's overlay: the controls fade in when the pointer moves over the video
and out after 3 s without it; a click on the video pauses 230 ms later and a
double click toggles full screen without pausing; pause, next and previous
episode, seek by a click and by a drag on the progress bar, mute, a volume
drag, a speed from the speed menu, a locked quality (the VIP prompt) and a
free one, the danmaku style panel, full screen, the side-panel handle and the
window buttons. What reaches mpv is read from the fake mpv's log; where the
buttons are and what the controls show comes from the smoke build's
"overlay {...}" trace. Screenshots (blended by xcompmgr when it is there) are
kept in $QV_BINARY_DIR/smoke/flow-controls.
"""

import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import smoke_flows as flows  # noqa: E402
import smoke_play as play  # noqa: E402
import smoke_window as sw  # noqa: E402

# Overlay region groups (native/windows/app/player/overlay/overlay_regions.h).
PROGRESS, PREVIOUS, PLAY_PAUSE, NEXT, MUTE, VOLUME = 2, 3, 4, 5, 6, 7
STYLE, SPEED, QUALITY, FULLSCREEN, HANDLE = 8, 12, 13, 15, 16
ROW, SWATCH, VIP_LATER = 18, 20, 22
MINIMIZE, MAXIMIZE, CLOSE = 24, 25, 26
PAUSE = '"cycle","pause"'


class Controls:
    def __init__(self, app, mpv_log):
        self.app = app
        self.mpv_log = mpv_log

    def state(self):
        last = None
        for line in self.app.trace().splitlines():
            if line.startswith("overlay {"):
                last = line
        if last is None:
            return None
        try:
            return json.loads(last[len("overlay "):])
        except ValueError:
            return None

    def wait_state(self, what, pred, timeout=20):
        return sw.wait_for(what, timeout, lambda: (lambda s: s if s and pred(s) else None)(
            self.state()))

    def region(self, group, index=0, timeout=20):
        def find():
            s = self.state()
            if not s:
                return None
            for r in s["regions"]:
                if r["g"] == group and r["i"] == index:
                    return (s["video"][0] + r["x"] + r["w"] / 2, s["video"][1] + r["y"] + r["h"] / 2,
                            r)
            return None
        return sw.wait_for("overlay region %d/%d" % (group, index), timeout, find)

    def move(self, x, y):
        sw.xdotool("mousemove", int(x), int(y))

    def wake(self):
        """The controls shown again (they hide after 3 s without a move)."""
        s = self.state()
        if s and s["chrome"] and s["visible"]:
            return
        x, y = self.centre()
        self.move(x, y)
        self.move(x + 3, y)
        self.wait_state("the controls shown", lambda s: s["visible"] and s["chrome"])

    def click(self, group, index=0):
        self.wake()
        x, y, _ = self.region(group, index)
        self.move(x, y)
        time.sleep(0.15)
        sw.xdotool("click", "1")
        time.sleep(0.3)

    def sent(self, fragment):
        return [ln for ln in play.read(self.mpv_log).splitlines()
                if ln.startswith("recv ") and fragment in ln]

    def wait_sent(self, what, fragment, count):
        return sw.wait_for(what, 10, lambda: len(self.sent(fragment)) >= count)

    def centre(self):
        v = self.state()["video"]
        return (v[0] + v[2]) // 2, (v[1] + v[3]) // 2 - 100

    def drag(self, group, start, end, index=0):
        """From fraction start to fraction end of the region's width."""
        self.wake()
        _, y, r = self.region(group, index)
        v = self.state()["video"]
        x0 = v[0] + r["x"]
        self.move(x0 + r["w"] * start, y)
        time.sleep(0.15)
        sw.xdotool("mousedown", "1")
        for k in range(1, 6):
            self.move(x0 + r["w"] * (start + (end - start) * k / 5), y)
            time.sleep(0.05)
        sw.xdotool("mouseup", "1")
        time.sleep(0.3)


def start_compositor():
    """xcompmgr blends the layered overlay over the video for the screenshots."""
    try:
        return subprocess.Popen(["xcompmgr", "-n"], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
    except OSError:
        flows.log("no xcompmgr: the screenshots show the overlay unblended")
        return None


def run_controls(app, fake_mpv):
    mpv_log = play.install(app, fake_mpv, [("QV_FAKE_MPV_DURATION", "600")])
    compositor = start_compositor()
    try:
        drive(app, mpv_log)
    finally:
        if compositor is not None:
            compositor.kill()
            compositor.wait()


def opened(mpv_log):
    return play.read(mpv_log).splitlines().count("opened")


def drive(app, mpv_log):
    app.start()
    button = play.open_title(app, play.VOD)
    app.mark()
    app.click(button)
    player = sw.wait_for("the player window", 30, lambda: [
        w for w in sw.windows_named(play.PLAYER_TITLE) if w not in app.windows])[0]
    app.windows.append(player)
    sw.wait_for("the file to open", 30, lambda: opened(mpv_log) >= 1)
    c = Controls(app, mpv_log)
    c.wait_state("the overlay's first paint", lambda s: s["regions"])

    # Fade in on a move, out after 3 s without one.
    x, y = c.centre()
    c.move(x, y)
    c.wait_state("the controls shown", lambda s: s["visible"] and s["chrome"])
    c.wait_state("the controls hidden after 3 s", lambda s: not s["chrome"], timeout=10)
    c.move(x + 5, y)
    c.wait_state("the controls back on a move", lambda s: s["visible"] and s["chrome"])
    flows.log("controls fade in on a move and out after 3 s")

    # A click on the video pauses; a double click toggles full screen only.
    sw.xdotool("click", "1")
    c.wait_sent("the pause after a click", PAUSE, 1)
    time.sleep(0.5)
    sw.xdotool("click", "--repeat", "2", "--delay", "60", "1")
    c.wait_state("full screen by a double click", lambda s: s["fullscreen"])
    time.sleep(0.6)
    if len(c.sent(PAUSE)) != 1:
        raise sw.Failure("the double click also paused: %s" % c.sent(PAUSE))
    x, y = c.centre()
    c.move(x, y)
    time.sleep(0.2)
    sw.xdotool("click", "--repeat", "2", "--delay", "60", "1")
    c.wait_state("windowed by a double click", lambda s: not s["fullscreen"])
    time.sleep(0.6)
    if len(c.sent(PAUSE)) != 1:
        raise sw.Failure("the double click also paused: %s" % c.sent(PAUSE))
    flows.log("click pauses, double click toggles full screen without pausing")

    c.click(PLAY_PAUSE)
    c.wait_sent("play from the button", PAUSE, 2)

    # Seek by a click and by a drag.
    c.click(PROGRESS)
    c.wait_sent("a seek by a click", '"seek"', 1)
    c.drag(PROGRESS, 0.2, 0.7)
    c.wait_sent("a seek by a drag", '"seek"', 2)
    seeks = c.sent('"seek"')
    if len(seeks) != 2:
        raise sw.Failure("one seek per click and per drag: %s" % seeks)
    flows.log("seeks: %s" % seeks)

    # Mute, then a volume drag.
    c.click(MUTE)
    c.wait_sent("mute", '"set_property","volume",0]', 1)
    c.drag(VOLUME, 0.1, 0.95)
    c.wait_state("the volume from the drag", lambda s: s["volume"] >= 85)
    flows.log("volume after the drag: %d" % c.state()["volume"])

    # Speed menu.
    c.click(SPEED)
    c.wait_state("the speed menu", lambda s: s["popup"] == 1)
    app.shot("menu-speed", player)
    c.click(ROW, 1)
    c.wait_sent("speed 1.5", '"set_property","speed",1.5', 1)
    c.wait_state("the speed menu closed", lambda s: s["popup"] == 0 and s["speed"] == 1.5)

    # Danmaku style panel.
    c.click(STYLE)
    c.wait_state("the style panel", lambda s: s["popup"] == 3)
    c.click(SWATCH, 1)
    c.wait_state("the panel still open", lambda s: s["popup"] == 3)
    app.shot("menu-style", player)
    c.click(STYLE)
    c.wait_state("the style panel closed", lambda s: s["popup"] == 0)

    # Quality: the locked 4K opens the VIP prompt; 720P plays.
    c.click(QUALITY)
    c.wait_state("the quality menu", lambda s: s["popup"] == 2)
    app.shot("menu-quality", player)
    c.click(ROW, 0)
    c.wait_state("the VIP prompt", lambda s: s["vip"])
    app.shot("vip-prompt", player)
    c.click(VIP_LATER)
    c.wait_state("the VIP prompt closed", lambda s: not s["vip"])
    app.mark()
    c.click(QUALITY)
    c.wait_state("the quality menu", lambda s: s["popup"] == 2)
    c.click(ROW, 2)
    call = app.wait_call("the 720P address", lambda c_: c_["path"].startswith("/play/"))
    if call["params"].get("q") != "720":
        raise sw.Failure("quality asked for: %s" % call)
    c.wait_state("the toast", lambda s: "720P" in s["toast"])
    sw.wait_for("720P to open", 30, lambda: opened(mpv_log) >= 2)
    app.shot("toast", player)

    # The side panel's handle: the window buttons come with the room.
    c.click(HANDLE)
    c.wait_state("the side panel hidden", lambda s: not s["side"])
    c.region(CLOSE)
    app.shot("bar-windowed", player)

    # Next and previous episode.
    app.mark()
    c.click(NEXT)
    app.wait_call("the next episode", lambda c_: c_["path"].startswith("/play/"))
    sw.wait_for("the next episode to open", 30, lambda: opened(mpv_log) >= 3)
    app.mark()
    c.click(PREVIOUS)
    app.wait_call("the previous episode", lambda c_: c_["path"].startswith("/play/"))
    sw.wait_for("the previous episode to open", 30, lambda: opened(mpv_log) >= 4)
    flows.log("next and previous episode played")

    # Full screen by its button. (Under Wine the full-screen window can come
    # to stack over its overlay in X, so this shot may show the video alone;
    # the overlay's own bitmap of the same state is kept by the overlay's
    # window tests in smoke/overlay.)
    c.click(FULLSCREEN)
    c.wait_state("full screen", lambda s: s["fullscreen"])
    app.shot("bar-fullscreen", player)
    c.click(FULLSCREEN)
    c.wait_state("windowed", lambda s: not s["fullscreen"])

    # The window buttons.
    before = c.state()["video"]
    c.click(MAXIMIZE)
    c.wait_state("the window maximised", lambda s: s["maximized"] and s["video"] != before)
    c.click(MAXIMIZE)
    c.wait_state("the window restored", lambda s: not s["maximized"] and s["video"] == before)
    c.click(MINIMIZE)
    c.wait_state("the window minimised", lambda s: not s["shown"])
    flows.log("window buttons: maximise, restore, minimise")


def drive_close(app, fake_mpv):
    """The close button hides the player (the playback ends with it)."""
    mpv_log = play.install(app, fake_mpv, [("QV_FAKE_MPV_DURATION", "600")])
    app.start()
    button = play.open_title(app, play.VOD)
    app.click(button)
    player = sw.wait_for("the player window", 30, lambda: [
        w for w in sw.windows_named(play.PLAYER_TITLE) if w not in app.windows])[0]
    app.windows.append(player)
    sw.wait_for("the file to open", 30, lambda: opened(mpv_log) >= 1)
    c = Controls(app, mpv_log)
    c.click(HANDLE)
    c.wait_state("the side panel hidden", lambda s: not s["side"])
    c.click(CLOSE)
    c.wait_state("the player hidden", lambda s: not s["shown"])
    flows.log("close: the player hidden")


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    exe, fake_mpv = sys.argv[1], sys.argv[2]
    status = flows.run_flow("controls", exe, lambda app: run_controls(app, fake_mpv))
    if status != 0:
        return status
    return flows.run_flow("controls-close", exe, lambda app: drive_close(app, fake_mpv))


if __name__ == "__main__":
    sys.exit(main())
