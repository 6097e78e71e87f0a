#!/usr/bin/env python3
"""The player's side panel under Wine, driven by clicks, with the fake mpv.

  smoke_side.py EXE FAKE_MPV

A title (102: two lines, VIP past its two free episodes, 25 ratings) is
played by the VIP user from its detail page as smoke_play.py does. Then, on the side panel:
the panel shows the playing title; another episode and another line play
(the fake mpv's log shows their loadfile); the details tab shows the facts
and the ratings and pages them (the wheel over the panel brings the paging
row up); favourite, rating (stars, a comment typed into the dialog's box,
submit, delete) and add to playlist (nine playlists more than the user
had: the wheel scrolls the dialog's rows) reach the fake service; download reaches the recording
link opener; the handle and "选集" show and hide the panel in the window and
in full screen; once the main window has moved on, the title opens its
page there. Where the
panel's regions are and what it shows comes from the smoke build's
"side {...}" trace, the overlay's from "overlay {...}". Screenshots of both
tabs and both dialogs are kept in $QV_BINARY_DIR/smoke/flow-side.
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

VOD = 102
TITLE = "长夜将明"
DOWNLOAD = "https://downloads.example.com/vod/102.mp4"

# Side-panel region groups (native/windows/app/player/side/side_regions.h).
TITLE_LINK, INTRO, ACTION, LINE, EPISODE = 27, 28, 29, 30, 32
LOAD_MORE, STAR, DELETE, ADD = 37, 39, 42, 43
ADD_TO_PLAYLIST, DOWNLOAD_BUTTON, RATE, FAVORITE = 0, 1, 2, 3
# Overlay groups (overlay_regions.h).
EPISODES, FULLSCREEN, HANDLE = 14, 15, 16


class Side:
    def __init__(self, app):
        self.app = app

    def state(self):
        last = None
        for line in self.app.trace().splitlines():
            if line.startswith("side {"):
                last = line
        if last is None:
            return None
        try:
            return json.loads(last[len("side "):])
        except ValueError:
            return None

    def wait(self, what, pred, timeout=20):
        return sw.wait_for(what, timeout, lambda: (lambda s: s if s and pred(s) else None)(
            self.state()))

    def region(self, group, index=0, timeout=20):
        def find():
            s = self.state()
            if not s or not s["visible"]:
                return None
            for r in s["regions"]:
                if r["g"] == group and r["i"] == index:
                    return (s["panel"][0] + r["x"] + r["w"] / 2,
                            s["panel"][1] + r["y"] + r["h"] / 2)
            return None
        return sw.wait_for("side region %d/%d" % (group, index), timeout, find)

    def has(self, group, index=0):
        s = self.state()
        return bool(s) and any(r["g"] == group and r["i"] == index for r in s["regions"])

    def click(self, group, index=0):
        x, y = self.region(group, index)
        sw.xdotool("mousemove", int(x), int(y))
        time.sleep(0.2)  # the hover repaint first, as with a hand
        x, y = self.region(group, index)
        sw.xdotool("mousemove", int(x), int(y))
        sw.xdotool("click", "1")
        time.sleep(0.3)

    def wheel_until(self, what, probe, at=None, steps=40):
        for _ in range(steps):
            if probe():
                return
            s = self.state()
            x, y = at or ((s["panel"][0] + s["panel"][2]) // 2, (s["panel"][1] + s["panel"][3]) // 2)
            sw.xdotool("mousemove", int(x), int(y))
            sw.xdotool("click", "5")
            time.sleep(0.25)
        if not probe():
            raise sw.Failure("the wheel did not bring up " + what)


def run_side(app, fake_mpv):
    mpv_log = play.install(app, fake_mpv, [("QV_FAKE_MPV_DURATION", "600")])
    app.switches({"add_playlists": {"user": 1002, "count": 9},
                  "title_members": {str(VOD): {"download_url": DOWNLOAD}}})
    play.with_compositor(lambda: drive(app, mpv_log))


def drive(app, mpv_log):
    app.start()
    app.login("vipuser")  # every episode of the VIP title plays
    button = play.open_title(app, VOD)
    app.mark()
    app.click(button)
    player = sw.wait_for("the player window", 30, lambda: [
        w for w in sw.windows_named(TITLE) if w not in app.windows])[0]
    app.windows.append(player)
    sw.wait_for("the file to open", 30, lambda: controls.opened(mpv_log) >= 1)
    side = Side(app)
    overlay = controls.Controls(app, mpv_log)
    side.wait("the panel with the playing title", lambda s: s["visible"] and s["vod"] == VOD
              and any(r["g"] == EPISODE for r in s["regions"]))
    app.shot("side-episodes", player)

    # Another episode, then the same episode on the other line.
    app.mark()
    side.click(EPISODE, 1)
    app.wait_call("episode 2's address", lambda c: c["path"] == "/play/102102")
    sw.wait_for("episode 2's loadfile", 30, lambda: len(play.loadfiles(mpv_log)) >= 2)
    side.wait("episode 2 playing", lambda s: s["episode"] == 1)
    app.mark()
    side.click(LINE, 1)
    app.wait_call("line 2's address", lambda c: c["path"] == "/play/102202")
    sw.wait_for("line 2's loadfile", 30, lambda: len(play.loadfiles(mpv_log)) >= 3)
    side.wait("line 2 playing", lambda s: s["line"] == 1 and s["episode"] == 1)
    flows.log("episode and line chosen: %s" % play.loadfiles(mpv_log)[1:])

    # The details tab and its ratings, paged.
    app.mark()
    side.click(INTRO)
    app.wait_call("the first ratings page", lambda c: c["path"] == "/ratings/vod/%d" % VOD
                  and str(c["params"].get("page")) == "1")
    side.wait("twenty ratings", lambda s: s["tab"] == 1 and s["ratings"] == 20
              and s["ratingsTotal"] == 25)
    app.shot("side-details", player)
    side.wheel_until("the paging row", lambda: side.has(LOAD_MORE))
    app.shot("side-details-ratings", player)
    app.mark()
    side.click(LOAD_MORE)
    app.wait_call("the second ratings page", lambda c: c["path"] == "/ratings/vod/%d" % VOD
                  and str(c["params"].get("page")) == "2")
    side.wait("all 25 ratings", lambda s: s["ratings"] == 25 and not side.has(LOAD_MORE))
    flows.log("ratings paged: 25 of 25")
    side.click(INTRO)  # the link in the header goes back as well
    side.wait("the episodes tab", lambda s: s["tab"] == 0)

    # Favourite, both ways.
    for _ in range(2):
        was = side.state()["favorited"]
        app.mark()
        side.click(ACTION, FAVORITE)
        if was:
            app.wait_call("the favourite removed", lambda c: c["method"] == "DELETE"
                          and c["path"] == "/favorites/%d" % VOD)
        else:
            app.wait_call("the favourite", lambda c: c["method"] == "POST"
                          and c["path"] == "/favorites" and c["body"] == {"vod_id": VOD})
        side.wait("the favourite turned over", lambda s: s["favorited"] != was)
    flows.log("favourite removed and added again")

    # Rating: stars, a comment typed into the box, Enter; then delete.
    app.mark()
    side.click(ACTION, RATE)
    side.wait("the rating dialog", lambda s: s["dialog"] == 1)
    app.wait_call("the user's own rating", lambda c: c["path"] == "/ratings/vod/%d/my-rating" % VOD)
    side.click(STAR, 8)
    side.wait("eight stars", lambda s: s["stars"] == 8)
    s = side.state()
    box = s["comment"]
    sw.xdotool("mousemove", int(s["panel"][0] + box[0] + box[2] / 2),
               int(s["panel"][1] + box[1] + box[3] / 2))
    time.sleep(0.2)
    sw.xdotool("click", "1")
    time.sleep(0.3)
    sw.xdotool("type", "--delay", "80", "good")
    time.sleep(0.5)
    app.shot("side-rating", player)
    app.mark()
    sw.xdotool("key", "Return")
    call = app.wait_call("the rating", lambda c: c["method"] == "POST" and c["path"] == "/ratings")
    if call["body"] != {"vod_id": VOD, "rating": 8, "comment": "good"}:
        raise sw.Failure("the rating sent: %s" % call)
    side.wait("the dialog closed", lambda s: s["dialog"] == 0)
    app.mark()
    side.click(ACTION, RATE)
    side.wait("the stored rating", lambda s: s["dialog"] == 1 and s["myRating"] == 8)
    side.click(DELETE)
    app.wait_call("the rating deleted", lambda c: c["method"] == "DELETE"
                  and c["path"] == "/ratings/vod/%d" % VOD)
    side.wait("the dialog closed", lambda s: s["dialog"] == 0)
    flows.log("rated 8 with a comment, then deleted")

    # Add to playlist: more playlists than fit, the last one reached by the wheel.
    app.mark()
    side.click(ACTION, ADD_TO_PLAYLIST)
    side.wait("the user's playlists", lambda s: s["dialog"] == 2 and s["playlists"] >= 10)
    app.shot("side-playlists", player)
    last = side.state()["playlists"] - 1
    side.wheel_until("the last playlist", lambda: side.has(ADD, last))
    app.shot("side-playlists-scrolled", player)
    side.click(ADD, last)
    added = app.wait_call("the add", lambda c: c["method"] == "POST"
                          and c["path"].startswith("/playlists/") and c["path"].endswith("/vods"))
    if added["body"] != {"vod_id": VOD} or added["code"] != 200:
        raise sw.Failure("the add to the playlist: %s" % added)
    side.wait("the dialog closed", lambda s: s["dialog"] == 0)
    flows.log("added to %s" % added["path"])

    # Download reaches the link opener.
    side.click(ACTION, DOWNLOAD_BUTTON)
    app.wait_trace("open link " + DOWNLOAD)

    # The handle hides and shows the panel in the window.
    overlay.click(HANDLE)
    overlay.wait_state("the panel hidden", lambda s: not s["side"])
    overlay.click(HANDLE)
    overlay.wait_state("the panel shown", lambda s: s["side"])
    # In full screen the panel goes, "选集" brings it back and takes it away.
    overlay.click(FULLSCREEN)
    overlay.wait_state("full screen without the panel", lambda s: s["fullscreen"] and not s["side"])
    overlay.click(EPISODES)
    overlay.wait_state("the panel in full screen", lambda s: s["fullscreen"] and s["side"])
    overlay.click(EPISODES)
    overlay.wait_state("the panel gone again", lambda s: s["fullscreen"] and not s["side"])
    overlay.click(FULLSCREEN)
    overlay.wait_state("windowed with the panel", lambda s: not s["fullscreen"] and s["side"])
    flows.log("the handle and 选集 show and hide the panel")

    # Once the main window has moved on (its sidebar shows left of the
    # player), the title opens its page there.
    films = app.wait_region("the films entry", lambda r: r["kind"] == 1
                            and r["arg1"] == flows.NAV_FILMS and r["id"] < 30)
    app.click_at(films["x"] + 16, films["y"] + films["h"] / 2)  # its icon, left of the player
    app.wait_call("the films page", lambda c: c["path"] == "/movie-page", since=0)
    app.mark()
    side.click(TITLE_LINK)
    app.wait_call("the title's page", lambda c: c["path"] == "/movie/%d" % VOD)
    flows.log("the title opened its page in the main window")


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    exe, fake_mpv = sys.argv[1], sys.argv[2]
    return flows.run_flow("side", exe, lambda app: run_side(app, fake_mpv))


if __name__ == "__main__":
    sys.exit(main())
