#!/usr/bin/env python3
"""Bullet comments under Wine, as a viewer meets them, with the fake mpv and
the fake service's danmaku.

  smoke_danmaku.py EXE FAKE_MPV

On the settings page the danmaku opacity is set to 100 % and the size to 26
and saved; title
104's first episode is played. Its comments come from the fake danmaku
service and are drawn by the layer that stands in for the composition one
(Wine has no DirectComposition): two screenshots a second apart show the
scrolling marker comment moved by the renderer's speed (video width / 9.5
pixels per second, between 76 and 200), and the fixed marker comments
centred in the top lanes and the bottom ones. A comment typed into the
input box and sent with Enter is accepted by the service, stored there and
drawn at once; D switches danmaku off ("弹幕已关闭") and on ("弹幕已开启") and
the setting is saved both times; a font size and a colour picked in the
style menu reach the next own comment. A second run without the stand-in
layer shows the renderer's failure toast. The smoke build traces each
renderer step ("danmaku {...}") and the overlay ("overlay {...}").
Screenshots are kept in $QV_BINARY_DIR/smoke/flow-danmaku and
flow-danmaku-failure.
"""

import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import smoke_controls as controls  # noqa: E402
import smoke_flows as flows  # noqa: E402
import smoke_play as play  # noqa: E402
import smoke_window as sw  # noqa: E402

INPUT, STYLE, SEND, SWITCH = 9, 8, 10, 11
FONT_CHIP, SWATCH = 19, 20
OPACITY_SLIDER = 9410
FONT_26 = 9526  # the settings page's size chips are 9500 + size
# The fake service's marker colours (tests/fakeservice/qvfake/titles.py).
ORANGE, LIGHT_BLUE, PINK = (0xFF, 0x80, 0x00), (0x80, 0xC0, 0xFF), (0xFF, 0x80, 0xC0)
RED = (0xFF, 0x00, 0x00)
WHITE = (0xFF, 0xFF, 0xFF)
# The renderer's layout at scale 1, font 26 (native/windows/app/danmaku):
# lanes ceil(1.55 x 26 + 6) = 47 px high, the first 42 px down.
TOP_MARGIN, LINE_HEIGHT = 42, 47


def danmaku_state(app):
    last = None
    for line in app.trace().splitlines():
        if line.startswith("danmaku {"):
            last = line
    return json.loads(last[len("danmaku "):]) if last else None


def wait_danmaku(app, what, pred, timeout=20):
    return sw.wait_for(what, timeout, lambda: (lambda s: s if s and pred(s) else None)(
        danmaku_state(app)))


def boxes(shot, video, colours):
    """For each colour, the bounding box (x0, y0, x1, y1) in video pixels of
    the pixels of exactly that colour inside the video, or None."""
    vx0, vy0, vx1, vy1 = video
    out = {}
    for colour in colours:
        needle = bytes(colour)
        found = None
        for y in range(vy0, vy1):
            row = (y * shot.width) * 3
            start, end = row + vx0 * 3, row + vx1 * 3
            i = shot.raw.find(needle, start, end)
            while i >= 0:
                if (i - row) % 3 == 0:
                    x = (i - row) // 3 - vx0
                    yy = y - vy0
                    if found is None:
                        found = [x, yy, x + 1, yy + 1]
                    else:
                        found = [min(found[0], x), min(found[1], yy), max(found[2], x + 1),
                                 max(found[3], yy + 1)]
                i = shot.raw.find(needle, i + 1, end)
        out[colour] = found
    return out


def screen_shot(app, name):
    """The whole screen (the player over the main window), at this moment."""
    app.shot_number += 1
    path = os.path.join(app.run, "%02d-%s.png" % (app.shot_number, name))
    taken = time.time()
    shot = sw.Shot(path, (0, 0, 0, 0))
    return shot, taken


def away(c):
    """The pointer off both windows; the controls fade."""
    sw.xdotool("mousemove", 1595, 995)
    c.wait_state("the controls hidden", lambda s: not s["chrome"], timeout=15)


def set_opacity_on_the_settings_page(app):
    """Opacity 100 % (so the markers' colours show exactly) and size 26."""
    app.nav(flows.NAV_SETTINGS)
    app.click(app.scroll_until("the 26 px chip", lambda: app.whole_region(
        lambda r: r["id"] == FONT_26)))
    slider = app.scroll_until("the opacity slider", lambda: app.whole_region(
        lambda r: r["id"] == OPACITY_SLIDER))
    y = app.origin[1] + int(slider["y"] + slider["h"] / 2)
    x0 = app.origin[0] + int(slider["x"] + slider["w"] / 2)
    sw.xdotool("mousemove", x0, y)
    time.sleep(0.15)
    sw.xdotool("mousedown", "1")
    for k in range(1, 6):
        sw.xdotool("mousemove", x0 + int(slider["w"] * k / 8), y)
        time.sleep(0.05)
    sw.xdotool("mouseup", "1")
    app.click(app.scroll_until("the save button", lambda: (app.regions(
        lambda r: r["id"] == flows.SAVE_SETTINGS and r["y"] + r["h"] < app.origin[3] - 10)
        or [None])[0]))
    app.wait_trace("action kind=43", 10)
    app.shot("settings-opacity")


def stored_setting(app, key):
    path = os.path.join(app.run, "appdata", "QuorvexPC", "state.json")
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f).get("settings", {}).get(key)
    except (OSError, ValueError):
        return None


def service_danmaku(app, key):
    return app.state().get("danmaku", {}).get(key, [])


def start_player(app, fake_mpv):
    mpv_log = play.install(app, fake_mpv, [("QV_FAKE_MPV_DURATION", "600")])
    return mpv_log


def open_player(app, mpv_log):
    button = play.open_title(app, play.VOD)
    app.mark()
    app.click(button)
    player = sw.wait_for("the player window", 30, lambda: [
        w for w in sw.windows_named(play.PLAYER_TITLE) if w not in app.windows])[0]
    app.windows.append(player)
    sw.wait_for("the file to open", 30, lambda: controls.opened(mpv_log) >= 1)
    c = controls.Controls(app, mpv_log)
    c.wait_state("the overlay's first paint", lambda s: s["regions"])
    return player, c


def run_danmaku(app, fake_mpv):
    mpv_log = start_player(app, fake_mpv)
    compositor = controls.start_compositor()
    try:
        drive(app, mpv_log)
    finally:
        if compositor is not None:
            compositor.kill()
            compositor.wait()


def drive(app, mpv_log):
    app.start()
    set_opacity_on_the_settings_page(app)
    app.nav(0)  # home, where the title's poster is
    player, c = open_player(app, mpv_log)
    s = wait_danmaku(app, "the comments loaded and drawn",
                     lambda s: s["items"] > 100 and s["sprites"] > 0, timeout=30)
    flows.log("danmaku: %s" % s)
    if s["layer"] != "layered" or s["opacity"] != 100 or s["font"] != 26:
        raise sw.Failure("the stand-in layer at the saved opacity and size: %s" % s)

    # Two shots a second apart while the markers are on screen.
    away(c)
    wait_danmaku(app, "the markers' second", lambda s: s["second"] >= 5, timeout=30)
    video = c.state()["video"]
    width = video[2] - video[0]
    speed = min(200.0, max(76.0, width / 9.5))
    first, t1 = screen_shot(app, "comments")
    time.sleep(0.9)
    second, t2 = screen_shot(app, "comments-a-second-later")
    a = boxes(first, video, (ORANGE, LIGHT_BLUE, PINK))
    b = boxes(second, video, (ORANGE,))
    flows.log("markers: %s, then %s, %.2f s apart" % (a, b, t2 - t1))
    if a[ORANGE] is None or b[ORANGE] is None:
        raise sw.Failure("the scrolling marker is not on both shots: %s %s" % (a, b))
    moved = a[ORANGE][0] - b[ORANGE][0]
    expected = speed * (t2 - t1)
    if abs(moved - expected) > 0.25 * expected:
        raise sw.Failure("the scrolling marker moved %d px in %.2f s, want about %.0f (speed %.1f)"
                         % (moved, t2 - t1, expected, speed))
    flows.log("the scrolling marker moved %d px (about %.0f expected)" % (moved, expected))
    lanes = int((video[3] - video[1] - TOP_MARGIN - 84) / LINE_HEIGHT)
    centre = width / 2
    for colour, lane_range, what in ((LIGHT_BLUE, range(0, (lanes + 1) // 2), "top"),
                                     (PINK, range(lanes - max(1, lanes // 4) if lanes >= 8
                                                  else lanes - 1, lanes), "bottom")):
        box = a[colour]
        if box is None:
            raise sw.Failure("the %s marker is not on screen" % what)
        mid = (box[0] + box[2]) / 2
        lane = (box[1] - TOP_MARGIN) // LINE_HEIGHT
        if abs(mid - centre) > 8 or lane not in lane_range:
            raise sw.Failure("the %s marker at %s: centre %.0f (want %.0f), lane %d of %s"
                             % (what, box, mid, centre, lane, list(lane_range)))
        flows.log("the %s marker centred in lane %d" % (what, lane))

    # A comment of our own, typed and sent with Enter.
    c.click(INPUT)
    wait_danmaku(app, "the input box open", lambda s: s["host"])
    sw.xdotool("type", "--delay", "40", "smoke hello")
    wait_danmaku(app, "the typed text", lambda s: s["input"] == "smoke hello")
    before = danmaku_state(app)["items"]
    sw.xdotool("key", "Return")
    c.wait_state("the sent toast", lambda s: s["toast"] == "弹幕已发送")
    wait_danmaku(app, "the own comment scheduled", lambda s: s["items"] == before + 1
                 and s["input"] == "")
    sent = sw.wait_for("the comment stored by the service", 10, lambda: [
        d for d in service_danmaku(app, "104.1") if d.get("text") == "smoke hello"])
    flows.log("stored: %s" % sent)
    app.shot("own-comment", player)

    # D off and on, saved both times.
    sw.xdotool("key", "d")
    c.wait_state("the off toast", lambda s: s["toast"] == "弹幕已关闭")
    wait_danmaku(app, "danmaku off", lambda s: not s["enabled"] and s["sprites"] == 0)
    sw.wait_for("off saved", 10, lambda: stored_setting(app, "danmaku_enabled") is False)
    app.shot("danmaku-off", player)
    sw.xdotool("key", "d")
    c.wait_state("the on toast", lambda s: s["toast"] == "弹幕已开启")
    wait_danmaku(app, "danmaku on", lambda s: s["enabled"] and s["sprites"] > 0)
    sw.wait_for("on saved", 10, lambda: stored_setting(app, "danmaku_enabled") is True)
    flows.log("D: off and on, saved both times")

    # The style menu: 30 px, red; the next own comment has them.
    c.click(STYLE)
    c.wait_state("the style panel", lambda s: s["popup"] == 3)
    c.click(FONT_CHIP, 3)
    wait_danmaku(app, "font 30", lambda s: s["font"] == 30)
    c.click(SWATCH, 1)
    wait_danmaku(app, "red", lambda s: s["color"] == "#FF0000")
    c.click(STYLE)
    c.wait_state("the style panel closed", lambda s: s["popup"] == 0)
    c.click(INPUT)
    wait_danmaku(app, "the input box open", lambda s: s["host"])
    sw.xdotool("type", "--delay", "40", "red and big")
    wait_danmaku(app, "the typed text", lambda s: s["input"] == "red and big")
    sw.xdotool("key", "Return")
    c.wait_state("the sent toast", lambda s: s["toast"] == "弹幕已发送")
    stored = sw.wait_for("the red comment stored", 10, lambda: [
        d for d in service_danmaku(app, "104.1") if d.get("text") == "red and big"])
    if stored[0].get("color", "").upper() != "#FF0000":
        raise sw.Failure("sent in another colour: %s" % stored)
    away(c)
    shot, _ = screen_shot(app, "own-comment-red-30px")
    red = boxes(shot, video, (RED,))[RED]
    # "red and big" from the top of its d to the foot of its g: 29 px at 30 px
    # (25 at the 26 it had before).
    if red is None or red[3] - red[1] < 27:
        raise sw.Failure("the red 30 px comment on screen: %s" % red)
    flows.log("the red comment on screen at %s" % red)


def run_failure(app, fake_mpv):
    """Without the stand-in layer Wine can make no layer: the failure toast."""
    mpv_log = start_player(app, fake_mpv)
    app.env.append(("QV_SMOKE_NO_DANMAKU_LAYER", "1"))
    app.start()
    player, c = open_player(app, mpv_log)
    c.wait_state("the failure toast", lambda s: s["toast"] == "弹幕渲染失败，可重新开启弹幕重试",
                 timeout=30)
    s = wait_danmaku(app, "the layer switched off", lambda s: s["failed"])
    if s["renderer"] or s["items"] != 0:
        raise sw.Failure("a failed layer keeps nothing: %s" % s)
    app.shot("failure-toast", player)
    flows.log("the failure toast shown: %s" % s)


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    exe, fake_mpv = sys.argv[1], sys.argv[2]
    status = flows.run_flow("danmaku", exe, lambda app: run_danmaku(app, fake_mpv))
    if status != 0:
        return status
    return flows.run_flow("danmaku-failure", exe, lambda app: run_failure(app, fake_mpv))


if __name__ == "__main__":
    sys.exit(main())
