#!/usr/bin/env python3
"""End-to-end flows of QuorvexNative under Wine, driven by clicks and typing.

  smoke_flows.py MODE EXE

MODE is one flow against a fresh fake-service world:

  browse    the filter bar narrows the grid; a search shows suggestions while
            typing and results on Enter, and lands in the search history; a
            watched title in the watch history opens on a click and its delete
            button removes it; a comment is posted on a title opened from the
            search results and voted
  account   register with the e-mail code the service sent, log in, edit the
            profile, buy a VIP plan from the balance, recharge when it is short
            (the payment page reaches the recording opener), create and like a
            playlist, file and boost a movie request, change and reset settings

EXE is the smoke build of the program (see smoke_window.py): besides the
actions it runs, it writes the hit regions and placed edit fields after every
paint that changed them ("regions {...}"), each field that gains or loses
the keyboard focus ("focus NAME", "blur NAME") and every link it would open
("open link ADDRESS"), so the flows find what to click by region id and
action, not by pixel, and type once the field has the focus. Screenshots of every page and dialog passed through are kept in
$QV_BINARY_DIR/smoke/flow-MODE (and copied to $QV_SHOTS_DIR when set).
"""

import json
import os
import shutil
import subprocess
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import smoke_window as sw  # noqa: E402

Failure = sw.Failure
log = sw.log

# Region ids (native/windows/app/canvas/toolkit/region_ids.h).
SIDEBAR = 10
SUGGESTIONS = (200, 300)
DIALOG_BOX = 401
DIALOG_CLOSE = 402
DIALOG_SUBMIT = 403
EMAIL_CODE = 410
LOGIN_SUBMIT = 411
TO_REGISTER = 412
TO_LOGIN = 414
CONFIRM_OK = 430
FORM_SUBMIT = 440
FORM_CANCEL = 441
COIN_PLUS = 442
SEARCH_CHIPS = (4000, 4100)
HISTORY_CARDS = (4100, 4200)
HISTORY_DELETE = (4200, 4300)
FILTER_BAR = (7000, 8000)
COMMENT_POST = 4300
COMMENT_VOTES = (40000, 100000)
ACCOUNT_RECHARGE = 9000
VIP_RECHARGE = 9100
VIP_PLANS = (9200, 9299)
PAY_ALIPAY = 9310
PAY = 9320
RECHARGE_AMOUNTS = (39400, 39500)
SETTING_SWITCHES = (9390, 9394)
QUALITY_CHIPS = (9400, 9403)
SAVE_SETTINGS = 9430
RESET_SETTINGS = 9431
NEW_PLAYLIST = 38202
PLAYLISTS_MINE = 38201
PLAYLIST_CARDS = (38300, 38400)
LIKE_PLAYLIST = 38400
NEW_REQUEST = 38500
MY_REQUESTS = 38520
REQUEST_BOOSTS = (38600, 38700)
MOVIE_CARDS = 100000
USER_BUTTON = 5
LOGIN_BUTTON = 6
USER_MENU = (50, 60)

# Sidebar entries.
NAV_FILMS, NAV_FILTER, NAV_PLAYLISTS, NAV_REQUESTS = 1, 5, 6, 7
NAV_HISTORY, NAV_ACCOUNT, NAV_VIP, NAV_SETTINGS = 9, 11, 12, 13

# Action kinds (native/windows/app/canvas/toolkit/action.h).
FILTER = 14


def in_range(region, ids):
    return ids[0] <= region["id"] < ids[1]



# Fields whose control is made on the first click in their box, and a point
# of that box in client pixels (until then the trace places no field).
BOXES_WITHOUT_CONTROL = {"search": (500, 28)}

class App:
    """One run of the program against one world, with its stderr as the trace."""

    def __init__(self, exe, out, binary_dir, mode, env=()):
        self.exe = exe
        self.env = list(env)  # more (name, value) pairs for the program
        self.run = os.path.join(out, "flow-" + mode)
        shutil.rmtree(self.run, ignore_errors=True)
        os.makedirs(os.path.join(self.run, "appdata"))
        os.makedirs(os.path.join(self.run, "local"))
        self.stderr_path = os.path.join(self.run, "stderr.log")
        self.shots_copy = os.environ.get("QV_SHOTS_DIR")
        if self.shots_copy:
            self.shots_copy = os.path.join(self.shots_copy, mode)
            shutil.rmtree(self.shots_copy, ignore_errors=True)
            os.makedirs(self.shots_copy)
        self.base = sw.control_address(binary_dir)
        try:
            self.world = sw.control(self.base, "POST", "/__control/worlds",
                                    {"entry_port": sw.ENTRY_PORT})
        except Exception as e:  # noqa: BLE001 - the reason goes into the failure
            raise Failure("no fake-service world on port %d (is it taken?): %s"
                          % (sw.ENTRY_PORT, e))
        self.wid = self.world["id"]
        self.proc = None
        self.windows = []
        self.origin = (0, 0, 0, 0)
        self.shot_number = 0
        self.seen_seq = 0

    # ---- life ----------------------------------------------------------------------

    def start(self):
        before = set(sw.windows_named("^Lumavo$"))
        self.proc = sw.start_program(self.exe, os.path.join(self.run, "appdata"),
                                     os.path.join(self.run, "local"), self.stderr_path,
                                     self.env)
        self.windows = sw.wait_for("the main window", 60, lambda: [
            w for w in sw.windows_named("^Lumavo$") if w not in before])
        self.origin = sw.window_origin(self.windows[0])
        log("window %s at %s" % (self.windows[0], self.origin))
        self.park()
        self.wait_region("the home page's sidebar", lambda r: r["id"] == SIDEBAR, 60)
        self.wait_trace("first page ", 60)

    def close(self):
        sw.stop_program(self.proc) if self.proc else None
        try:
            sw.control(self.base, "DELETE", "/__control/worlds/" + self.wid)
        except Exception:  # noqa: BLE001 - the world goes with the fixture anyway
            pass

    # ---- the trace ---------------------------------------------------------------------

    def trace(self):
        with open(self.stderr_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def wait_trace(self, text, timeout=20):
        return sw.wait_for(repr(text) + " in the trace", timeout,
                           lambda: text in self.trace())

    def region_lines(self):
        return [line for line in self.trace().splitlines() if line.startswith("regions {")]

    def wait_new_layout(self, seen, timeout):
        """Waits until a paint writes regions other than the seen count of
        lines had; False when none came (the page did not move)."""
        try:
            sw.wait_for("a new layout", timeout, lambda: len(self.region_lines()) > seen,
                        interval=0.05)
            return True
        except Failure:
            return False

    def focused(self):
        """The field that has the keyboard focus by the trace, or None."""
        now = None
        for line in self.trace().splitlines():
            if line.startswith("focus "):
                now = line[len("focus "):]
            elif line.startswith("blur ") and line[len("blur "):] == now:
                now = None
        return now

    def layout(self):
        last = None
        for line in self.region_lines():
            last = line
        if last is None:
            return {"regions": [], "fields": []}
        try:
            return json.loads(last[len("regions "):])
        except ValueError:
            return {"regions": [], "fields": []}  # a line still being written

    def settle(self, timeout=10):
        """Waits until the painted layout stays the same for a moment (the
        page scrolls smoothly, so regions move for a while after a wheel)."""
        last = None
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            now = self.layout()
            if now == last:
                return
            last = now
            time.sleep(0.5)

    def regions(self, pred=lambda r: True):
        return [r for r in self.layout()["regions"] if pred(r)]

    def wait_region(self, what, pred, timeout=20):
        return sw.wait_for(what, timeout, lambda: (self.regions(pred) or [None])[0])

    def whole_region(self, pred):
        """The first region of pred wholly inside the page, clear of the
        header and the bottom edge (None when there is none)."""
        return next((r for r in self.regions(pred)
                     if r["y"] >= 60 and r["y"] + r["h"] < self.origin[3] - 60), None)

    def wait_gone(self, what, pred, timeout=20):
        sw.wait_for(what, timeout, lambda: not self.regions(pred))

    def field(self, name):
        for f in self.layout()["fields"]:
            if f["name"] == name:
                return f
        return None

    def wait_field(self, name, timeout=20):
        return sw.wait_for("the field " + name, timeout, lambda: self.field(name))

    # ---- input -------------------------------------------------------------------------

    def park(self):
        # Below the sidebar's entries, on no region, but inside the window:
        # without a window manager the keyboard follows the pointer.
        sw.xdotool("mousemove", self.origin[0] + 100, self.origin[1] + self.origin[3] - 50)

    def click_at(self, x, y):
        sw.xdotool("mousemove", self.origin[0] + int(x), self.origin[1] + int(y))
        time.sleep(0.15)  # the hover repaint comes first, as with a hand
        sw.xdotool("click", "1")

    def click(self, region):
        """Returns the wall-clock time (time.time()) just before the press."""
        # Point first, and follow the region if the paint the hover caused
        # moved it (a page can settle its scroll on that paint).
        for _ in range(5):
            x, y = region["x"] + region["w"] / 2, region["y"] + region["h"] / 2
            sw.xdotool("mousemove", self.origin[0] + int(x), self.origin[1] + int(y))
            time.sleep(0.15)
            self.settle()
            now = next((r for r in self.regions() if r["id"] == region["id"]), None)
            if now is None or (now["x"], now["y"]) == (region["x"], region["y"]):
                break
            region = now
        pressed = time.time()
        sw.xdotool("click", "1")
        return pressed

    def click_region(self, what, pred, timeout=20):
        r = self.wait_region(what, pred, timeout)
        self.click(r)
        return r

    def nav(self, entry):
        self.click_region("sidebar entry %d" % entry,
                          lambda r: r["kind"] == 1 and r["arg1"] == entry and r["id"] < 30)

    def type_into(self, name, text, clear=True):
        if name in BOXES_WITHOUT_CONTROL and not self.field(name):
            # Its control is made by the first click in its painted box.
            self.click_at(*BOXES_WITHOUT_CONTROL[name])
        else:
            f = self.wait_field(name)
            self.click_at((f["x"] + f["r"]) / 2, (f["y"] + f["b"]) / 2)
        # A click on the field that has the focus already writes nothing.
        sw.wait_for("the focus in the field " + name, 10, lambda: self.focused() == name,
                    interval=0.05)
        if clear:
            sw.xdotool("key", "ctrl+a", "BackSpace")
        if text:
            sw.xdotool("type", "--delay", "60", text)

    def scroll_until(self, what, probe, steps=40):
        """Wheels the page down until probe() answers (the painter's regions
        and fields follow the scroll)."""
        for _ in range(steps):
            self.settle()
            value = probe()
            if value:
                return value
            seen = len(self.region_lines())
            sw.xdotool("mousemove", self.origin[0] + 700, self.origin[1] + 400)
            sw.xdotool("click", "5")
            # The wheel moves the page's regions; at its end nothing moves.
            self.wait_new_layout(seen, 2)
        raise Failure("scrolled to the end without finding " + what)

    def key(self, *keys):
        sw.xdotool("key", *keys)

    # ---- screenshots -------------------------------------------------------------------

    def shot(self, name, window=None):
        """A screenshot of the main window, or of another top-level window
        of the program (given by its X id)."""
        self.park()
        time.sleep(0.4)
        self.shot_number += 1
        path = os.path.join(self.run, "%02d-%s.png" % (self.shot_number, name))
        box = self.origin if window is None else sw.window_origin(window)
        sw.Shot(path, box)
        # Keep the window only.
        x, y, w, h = box
        subprocess.run(["mogrify", "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", path],
                       check=True)
        if self.shots_copy:
            shutil.copy(path, self.shots_copy)
        return path

    # ---- the service -------------------------------------------------------------------

    def calls(self, since=0):
        return sw.control(self.base, "GET", "/__control/worlds/%s/calls?since=%d"
                          % (self.wid, since))

    def mark(self):
        calls = self.calls(self.seen_seq)
        if calls:
            self.seen_seq = calls[-1]["seq"]
        return self.seen_seq

    def wait_call(self, what, pred, since=None, timeout=20):
        since = self.seen_seq if since is None else since
        return sw.wait_for(what, timeout, lambda: next(
            (c for c in self.calls(since) if pred(c)), None))

    def state(self):
        return sw.control(self.base, "GET", "/__control/worlds/%s/state" % self.wid)

    def switches(self, body):
        return sw.control(self.base, "POST", "/__control/worlds/%s/switches" % self.wid, body)

    def login(self, username="tester", password="secret123"):
        self.click_region("the login button", lambda r: r["id"] == LOGIN_BUTTON)
        self.wait_region("the login dialog", lambda r: r["id"] == LOGIN_SUBMIT)
        self.type_into("login_user", username)
        self.type_into("login_pass", password)
        self.click_region("the login submit", lambda r: r["id"] == LOGIN_SUBMIT)
        self.wait_region("the user button", lambda r: r["id"] == USER_BUTTON)
        self.wait_call("the profile", lambda c: c["path"] == "/users/me", since=0)


# ---- browse ------------------------------------------------------------------------------


def run_browse(app):
    app.start()
    app.shot("home")

    # A channel, then a title's detail page, by clicks: the requests arrive in
    # the loader's order (the channel's page, then the title and its comments).
    app.mark()
    app.nav(NAV_FILMS)
    app.wait_call("the films page", lambda c: c["path"] == "/movie-page")
    app.wait_region("a card on the films page", lambda r: r["id"] >= MOVIE_CARDS)

    card = app.scroll_until("a whole card on the films page",
                            lambda: app.whole_region(lambda r: r["id"] >= MOVIE_CARDS))
    app.click(card)
    vod = card["id"] - MOVIE_CARDS
    app.wait_call("the title", lambda c: c["path"] == "/movie/%d" % vod)
    app.wait_call("its comments", lambda c: c["path"] == "/movie/%d/comments" % vod)
    paths = [c["path"] for c in app.calls(0)]
    order = [paths.index(p) for p in ("/movie-page", "/movie/%d" % vod)]
    if order != sorted(order):
        raise Failure("the title was asked for before the channel page: %s" % paths)
    app.wait_region("the detail page's play button", lambda r: r["kind"] == 18)
    app.shot("detail")
    log("channel then title %d: %s" % (vod, [p for p in paths if p.startswith("/movie")]))

    # Filter: an option chip narrows the grid.
    app.mark()
    app.nav(NAV_FILTER)
    app.wait_call("the first filter request", lambda c: c["path"] == "/filter")
    before = app.wait_region("the filter grid", lambda r: r["id"] >= MOVIE_CARDS)
    cards_before = {r["id"] for r in app.regions(lambda r: r["id"] >= MOVIE_CARDS)}
    app.shot("filter")
    chips = app.regions(lambda r: in_range(r, FILTER_BAR) and r["kind"] == FILTER)
    del before
    chip = next((c for c in chips if c["text"] == "types" and c["text2"] == "科幻"), None) or next(
        (c for c in chips if c["text2"]), None)
    if chip is None:
        raise Failure("no option chip on the filter bar")
    app.mark()
    app.click(chip)
    call = app.wait_call("the filter request with the option",
                         lambda c: c["path"] == "/filter"
                         and str((c["params"] or {}).get(chip["text"])) == chip["text2"])
    log("filter call: %s" % call["params"])

    def narrowed():
        now = {r["id"] for r in app.regions(lambda r: r["id"] >= MOVIE_CARDS)}
        return now if now and now != cards_before and len(now) < len(cards_before) else None

    cards_after = sw.wait_for("fewer titles in the grid", 20, narrowed)
    log("grid: %d titles, then %d" % (len(cards_before), len(cards_after)))
    app.shot("filter-narrowed")

    # Search: suggestions while typing, results on Enter, then the history.
    app.mark()
    app.type_into("search", "星")
    app.wait_call("the suggestions request", lambda c: c["path"].startswith("/search-related/"))
    app.wait_region("a suggestion", lambda r: in_range(r, SUGGESTIONS))
    app.shot("search-suggestions")
    app.key("Return")
    call = app.wait_call("the search request", lambda c: c["path"].startswith("/search/"))
    if urllib.parse.unquote(call["path"][len("/search/"):]) != "星":
        raise Failure("search path %r, want the typed text" % call["path"])
    result = app.wait_region("a result card", lambda r: r["id"] >= MOVIE_CARDS)
    app.shot("search-results")
    # Enter in the emptied box: the search page without a query, with the
    # history (the term just searched first) and the hot searches.
    app.type_into("search", "")
    app.key("Return")
    app.wait_region("the typed text in the search history",
                    lambda r: in_range(r, SEARCH_CHIPS) and r["text"] == "星")
    app.shot("search-history")
    # The history chip searches again.
    app.mark()
    app.click_region("the history chip", lambda r: in_range(r, SEARCH_CHIPS) and r["text"] == "星")
    app.wait_call("the search again", lambda c: c["path"] == call["path"])
    result = app.wait_region("a result card", lambda r: r["id"] >= MOVIE_CARDS)

    # Detail: open a result, post a comment and vote on one.
    vid = result["id"] - MOVIE_CARDS
    app.mark()
    app.click(result)
    app.wait_call("the title's page", lambda c: c["path"] == "/movie/%d" % vid)
    app.shot("detail")
    app.login()
    app.shot("detail-logged-in")
    text = "e2e comment %d" % int(time.time())
    app.scroll_until("the comment box", lambda: app.field("comment"))
    app.shot("detail-comments")
    app.type_into("comment", text)
    app.mark()
    app.click_region("the post button", lambda r: r["id"] == COMMENT_POST)
    app.wait_call("the posted comment", lambda c: c["method"] == "POST"
                  and c["path"] == "/movie/%d/comments" % vid)
    posted = sw.wait_for("the comment in the service", 10, lambda: [
        c for c in app.state()["comments_posted"] if c.get("content") == text])
    log("posted: %s" % posted[0])
    vote = app.wait_region("a comment's like pill",
                           lambda r: in_range(r, COMMENT_VOTES) and r["id"] % 2 == 1, 30)
    app.shot("detail-commented")
    app.mark()
    app.click(vote)
    app.wait_call("the comment vote", lambda c: c["method"] == "POST"
                  and c["path"].startswith("/comments/") and c["path"].endswith("/like"))
    app.shot("detail-voted")

    # History: a watched title lists, opens on a click and is deleted.
    app.mark()
    app.nav(NAV_HISTORY)
    card = app.wait_region("a history card", lambda r: in_range(r, HISTORY_CARDS), 30)
    app.shot("history")
    app.click(card)
    app.wait_call("the history title's page", lambda c: c["path"].startswith("/movie/"))
    app.shot("history-opened")
    app.mark()
    app.nav(NAV_HISTORY)
    delete = app.wait_region("a history delete button", lambda r: in_range(r, HISTORY_DELETE), 30)
    count = len(app.regions(lambda r: in_range(r, HISTORY_DELETE)))
    app.click(delete)
    gone = app.wait_call("the history delete", lambda c: c["method"] == "DELETE"
                         and c["path"] == "/watch-time")
    vod = str(gone["params"]["vod_id"])
    if any(str(w["vod_id"]) == vod and str(w["user_id"]) == "1001" for w in app.state()["watch"]):
        raise Failure("the service still holds the deleted title %s" % vod)
    sw.wait_for("one history card fewer", 20, lambda: len(
        app.regions(lambda r: in_range(r, HISTORY_DELETE))) == count - 1)
    app.shot("history-deleted")


# ---- account -------------------------------------------------------------------------------


def submit_form(app, what):
    """Clicks the open dialog's submit button (the form's or the dialog's)."""
    app.click_region(what, lambda r: r["id"] in (FORM_SUBMIT, DIALOG_SUBMIT, LOGIN_SUBMIT,
                                                 CONFIRM_OK))


def create_own(app, what, nav, new_button, fields, submit, path, records, mine, mine_id,
               own_ids):
    """Makes a new record of the user's own (a playlist, a movie request)
    through its page's dialog, then finds it among the user's own: returns the
    record the service keeps and its region there. fields are (name, text)
    pairs typed in order; the record is the one titled with the first."""
    app.nav(nav)
    app.click_region("the new-%s button" % what, lambda r: r["id"] == new_button, 30)
    app.wait_field(fields[0][0])
    app.shot("%s-dialog" % what)
    for name, text in fields:
        app.type_into(name, text)
    app.mark()
    submit_form(app, submit)
    call = app.wait_call("the new " + what, lambda c: c["method"] == "POST"
                         and c["path"] == path)
    if call["code"] not in (200, 201):
        raise Failure("%s refused: %s" % (what, call))
    title = fields[0][1]
    record = next(r for r in app.state()[records] if r.get("title") == title)
    app.click_region(mine, lambda r: r["id"] == mine_id)
    region = app.wait_region("the new %s among the own" % what, lambda r: in_range(
        r, own_ids) and r["arg1"] == int(record["id"]), 30)
    app.shot("%ss-mine" % what)
    return record, region


def run_account(app):
    app.start()
    name = "e2e%d" % (int(time.time()) % 100000)
    email = name + "@example.com"
    password = "e2epass77"

    # Register with the code the service sent.
    app.click_region("the login button", lambda r: r["id"] == LOGIN_BUTTON)
    app.click_region("the register link", lambda r: r["id"] == TO_REGISTER)
    app.wait_field("login_email")
    app.shot("register")
    app.type_into("login_user", name)
    app.type_into("login_email", email)
    app.mark()
    app.click_region("the send-code button", lambda r: r["id"] == EMAIL_CODE)
    app.wait_call("the code request", lambda c: c["path"] == "/email-verify/send")
    sent = sw.wait_for("the code in the service's state", 10, lambda: [
        c for c in app.state()["email_codes_sent"] if c.get("email") == email])
    code = str(sent[-1].get("code"))
    log("code sent: %s" % sent[-1])
    app.type_into("login_code", code)
    app.type_into("login_pass", password)
    app.type_into("login_confirm", password)
    app.shot("register-filled")
    app.mark()
    submit_form(app, "the register button")
    call = app.wait_call("the registration", lambda c: c["path"] == "/users/register")
    if call["code"] != 200:
        raise Failure("registration refused: %s" % call)
    app.wait_region("the user button", lambda r: r["id"] == USER_BUTTON)
    user = next(u for u in app.state()["users"].values() if u["username"] == name)
    uid = int(user["id"])
    app.shot("registered")

    # Log out and in again with the new account.
    app.click_region("the user button", lambda r: r["id"] == USER_BUTTON)
    app.shot("user-menu")
    app.click_region("the logout entry", lambda r: in_range(r, USER_MENU) and r["kind"] == 8)
    app.wait_region("the login button", lambda r: r["id"] == LOGIN_BUTTON)
    app.mark()
    app.login(name, password)
    call = app.wait_call("the login", lambda c: c["path"] == "/users/login")
    if call["code"] != 200:
        raise Failure("login refused: %s" % call)
    app.shot("logged-in")

    # Edit the profile from the account page.
    app.nav(NAV_ACCOUNT)
    app.wait_call("the account page's profile", lambda c: c["path"] == "/users/me")
    app.shot("account")
    app.click(app.scroll_until("the profile action", lambda: (app.regions(
        lambda r: r["kind"] == 62 and r["y"] + r["h"] < app.origin[3] - 10) or [None])[0]))
    app.wait_field("prof_nick")
    app.shot("profile-dialog")
    app.type_into("prof_nick", "E2E Nick")
    app.type_into("prof_qq", "12345")
    app.mark()
    submit_form(app, "the profile's save button")
    call = app.wait_call("the profile edit", lambda c: c["method"] == "PUT"
                         and c["path"] == "/users/me")
    if call["code"] != 200 or call["body"].get("nickname") != "E2E Nick":
        raise Failure("profile edit: %s" % call)
    sw.wait_for("the dialog to close", 10, lambda: not app.field("prof_nick"))
    app.shot("profile-saved")

    # Buy a VIP plan from the balance.
    app.switches({"set_balance": {"user": uid, "balance": 100}})
    app.nav(NAV_VIP)
    plan = app.wait_region("a VIP plan", lambda r: in_range(r, VIP_PLANS), 30)
    app.shot("vip")
    app.click(plan)
    app.wait_region("the purchase dialog", lambda r: r["id"] in (FORM_SUBMIT, DIALOG_SUBMIT))
    app.shot("vip-dialog")
    app.mark()
    submit_form(app, "the purchase button")
    call = app.wait_call("the purchase", lambda c: c["path"] == "/users/purchase-vip")
    if call["code"] != 200:
        raise Failure("purchase refused: %s" % call)
    # The page shows the new balance once the profile is read again.
    app.wait_call("the profile after the purchase", lambda c: c["path"] == "/users/me",
                  since=call["seq"])
    app.settle()
    app.shot("vip-bought")

    # Short of money: the purchase leads to a recharge whose payment page
    # reaches the (recording) link opener.
    # A new member has no coins: some for the movie request below.
    app.switches({"set_balance": {"user": uid, "balance": 0}})
    app.switches({"set_coins": {"user": uid, "coin": 50}})
    app.mark()
    app.nav(NAV_ACCOUNT)  # reads the profile again: the balance is gone
    app.wait_call("the account page's profile", lambda c: c["path"] == "/users/me")
    app.nav(NAV_VIP)
    plan = app.wait_region("a VIP plan", lambda r: in_range(r, VIP_PLANS), 30)
    app.click(plan)
    app.wait_region("the purchase dialog", lambda r: r["id"] in (FORM_SUBMIT, DIALOG_SUBMIT))
    app.shot("vip-short-dialog")
    submit_form(app, "the purchase button")
    amount = app.wait_region("an amount that covers the plan", lambda r: in_range(
        r, RECHARGE_AMOUNTS) and r["arg1"] >= 30)
    app.shot("recharge-short")
    app.click(amount)
    app.click_region("alipay", lambda r: r["id"] == PAY_ALIPAY)
    app.scroll_until("the pay button", lambda: app.regions(lambda r: r["id"] == PAY))
    app.shot("recharge")
    app.mark()
    app.click_region("the pay button", lambda r: r["id"] == PAY)
    call = app.wait_call("the recharge order", lambda c: c["path"] == "/payment/recharge")
    log("recharge: %s" % call["body"])
    if call["code"] != 200 or not call["body"].get("groupId"):
        raise Failure("recharge refused: %s" % call)
    order = next(o for o in reversed(app.state()["orders"]) if o.get("status") == 0)
    app.wait_trace("open link https://pay.example.com/cashier?order_id=", 20)
    opened = [line for line in app.trace().splitlines() if line.startswith("open link ")]
    log("opened: %s (order %s)" % (opened[-1], order.get("order_id")))
    app.shot("recharge-opened")

    # A playlist: create it, then like it.
    created, card = create_own(
        app, "playlist", NAV_PLAYLISTS, NEW_PLAYLIST,
        [("pl_title", "E2E list"), ("pl_desc", "made by the flow")],
        "the playlist's create button", "/playlists", "playlists",
        "the own playlists tab", PLAYLISTS_MINE, PLAYLIST_CARDS)
    app.click(card)
    like = app.wait_region("the like button", lambda r: r["id"] == LIKE_PLAYLIST, 30)
    app.shot("playlist-detail")
    app.mark()
    app.click(like)
    app.wait_call("the playlist like", lambda c: c["path"] == "/playlists/%s/like" % created["id"])
    app.shot("playlist-liked")

    # A movie request: file it, then boost it.
    made, boost = create_own(
        app, "request", NAV_REQUESTS, NEW_REQUEST,
        [("req_title", "E2E Film"), ("req_year", "2024"), ("req_region", "US"),
         ("req_coin", "5")],
        "the request's submit button", "/requests", "requests",
        "the own requests switch", MY_REQUESTS, REQUEST_BOOSTS)
    app.click(boost)
    app.wait_region("the boost dialog", lambda r: r["id"] == COIN_PLUS)
    app.shot("boost-dialog")
    app.mark()
    submit_form(app, "the boost button")
    call = app.wait_call("the boost", lambda c: c["path"] == "/requests/%s/upvote" % made["id"])
    if call["code"] != 200:
        raise Failure("boost refused: %s" % call)
    app.shot("boosted")

    # Settings: change one, save, then reset all after the confirmation.
    app.nav(NAV_SETTINGS)
    switch = app.wait_region("a settings switch", lambda r: in_range(r, SETTING_SWITCHES), 30)
    app.shot("settings")
    app.click(switch)
    app.click(app.scroll_until("the save button", lambda: (app.regions(
        lambda r: r["id"] == SAVE_SETTINGS and r["y"] + r["h"] < app.origin[3] - 10) or [None])[0]))
    app.wait_trace("action kind=43", 10)
    app.shot("settings-saved")
    app.click_region("the reset button", lambda r: r["id"] == RESET_SETTINGS)
    app.wait_region("the confirmation", lambda r: r["id"] == CONFIRM_OK)
    app.shot("settings-confirm")
    app.click_region("the confirmation's OK", lambda r: r["id"] == CONFIRM_OK)
    app.wait_gone("the confirmation to close", lambda r: r["id"] == CONFIRM_OK)
    app.shot("settings-reset")

    # A profile refresh that fails keeps the profile the app holds: the
    # balance still pays the plan instead of asking for its full price.
    app.switches({"set_balance": {"user": uid, "balance": 100}})
    app.mark()
    app.nav(NAV_ACCOUNT)
    app.wait_call("the account page's profile", lambda c: c["path"] == "/users/me")
    app.switches({"reply": {"status": 503, "path": "/app/v1/users/me"}})
    app.mark()
    app.nav(NAV_VIP)
    app.wait_call("the failed profile", lambda c: c["path"] == "/users/me"
                  and c["status"] == 503)
    plan = app.wait_region("a VIP plan", lambda r: in_range(r, VIP_PLANS), 30)
    app.settle()
    app.shot("vip-profile-failed")
    app.click(plan)
    submit = app.wait_region("the purchase dialog", lambda r: r["id"] == FORM_SUBMIT)
    box = app.wait_region("the dialog box", lambda r: r["id"] == DIALOG_BOX)
    app.shot("vip-dialog-profile-failed")
    if box["h"] > 470 * submit["h"] / 36:
        raise Failure("the purchase is short of a balance the app knew: %s" % box)
    app.click_region("the purchase's cancel button", lambda r: r["id"] == FORM_CANCEL)
    app.switches({"reply": None})

    # A request the service refuses with 401 ends the login in the app as
    # well: the header offers the login again and the login dialog opens.
    app.nav(NAV_PLAYLISTS)
    app.click_region("the own playlists tab", lambda r: r["id"] == PLAYLISTS_MINE)
    card = app.wait_region("the own playlist", lambda r: in_range(r, PLAYLIST_CARDS), 30)
    app.click(card)
    like = app.wait_region("the like button", lambda r: r["id"] == LIKE_PLAYLIST, 30)
    like_path = "/playlists/%s/like" % created["id"]
    app.switches({"reply": {"status": 401, "error_type": "auth_required",
                            "path": "/app/v1" + like_path, "times": 1}})
    app.mark()
    app.click(like)
    app.wait_call("the refused like", lambda c: c["path"] == like_path and c["status"] == 401)
    app.wait_region("the login dialog", lambda r: r["id"] == LOGIN_SUBMIT)
    app.shot("like-refused")
    app.click_region("the dialog's close glyph", lambda r: r["id"] == DIALOG_CLOSE)
    app.wait_region("the login button in the header", lambda r: r["id"] == LOGIN_BUTTON)
    app.shot("like-refused-logged-out")


def run_once(mode, exe, out, binary_dir, flow):
    """One run of a flow; its failure is reported with the last regions and a
    screenshot. True when it passed."""
    app = None
    try:
        app = App(exe, out, binary_dir, mode)
        flow(app)
        return True
    except Failure as e:
        print("FAILED: %s" % e, file=sys.stderr, flush=True)
        if app is not None:
            print("last regions: %s" % [(r["id"], r["kind"], r["arg1"], r["text"])
                                        for r in app.regions() if r["id"] >= 30],
                  file=sys.stderr, flush=True)
        if app is not None and app.proc is not None:
            try:
                app.shot("failure")
            except Exception:  # noqa: BLE001 - the failure is reported already
                pass
        return False
    finally:
        if app is not None:
            app.close()


def run_flow(mode, exe, flow):
    """Runs flow(app) on the test display under Wine, once more against a
    fresh world when it failed; the exit status of the test."""
    binary_dir = os.environ["QV_BINARY_DIR"]
    out = os.path.join(binary_dir, "smoke")
    os.makedirs(out, exist_ok=True)
    xvfb = None
    try:
        if not sw.display_answers():
            xvfb = sw.start_own_display()
        sw.prepare_wine()
        # A flow that failed runs once more against a fresh world: under load
        # Wine now and then stalls every process for a while and a click is
        # lost. A fault of ours fails both times.
        if run_once(mode, exe, out, binary_dir, flow):
            log("%s: passed" % mode)
            return 0
        log("%s: once more" % mode)
        if run_once(mode, exe, out, binary_dir, flow):
            log("%s: passed the second time" % mode)
            return 0
        return 1
    finally:
        if xvfb is not None:
            xvfb.kill()
            xvfb.wait()


def main():
    modes = {"browse": run_browse, "account": run_account}
    if len(sys.argv) != 3 or sys.argv[1] not in modes:
        print(__doc__, file=sys.stderr)
        return 2
    return run_flow(sys.argv[1], sys.argv[2], modes[sys.argv[1]])


if __name__ == "__main__":
    sys.exit(main())
