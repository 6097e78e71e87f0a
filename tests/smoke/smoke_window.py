#!/usr/bin/env python3
"""End-to-end smoke test of QuorvexNative under Wine.

  smoke_window.py window EXE        start against a fake-service world, check
                                    the painted window, hover and click a
                                    sidebar entry (its page's request reaches
                                    the service after home's), close it with Alt+F4
  smoke_window.py core-failure EXE  APPDATA is a file: the core cannot start,
                                    the "核心启动失败" box shows, exit code 1

EXE is the smoke build of the program, whose entry address is
http://127.0.0.1:18090 (QV_SMOKE_ENTRY_PORT) and which writes every action it
runs to stderr. The world comes from the fake service of the CTest fixture
(control port in $QV_BINARY_DIR/fakeservice/port). Screenshots and logs are
kept in $QV_BINARY_DIR/smoke. The test runs on the display of the test
scripts (an Xvfb of its own only when there is none); the tests that show
windows or move the pointer hold one CTest resource lock, so they take turns.
"""

import json
import os
import shutil
import subprocess
import sys
import time
import urllib.request

ENTRY_PORT = int(os.environ.get("QV_SMOKE_ENTRY_PORT", "18090"))

# Client-area colours of the main window (#RRGGBB).
PAGE = (0x0F, 0x11, 0x17)
BAR = (0x16, 0x1A, 0x23)
BORDER = (0x2A, 0x31, 0x42)
HOVER = (0x24, 0x2A, 0x3A)
SEARCH_BOX = (0x1C, 0x21, 0x30)
PINK = (0xFF, 0x40, 0x81)


def blend(top, alpha, under):
    a = alpha / 255.0
    return tuple(round(a * t + (1 - a) * u) for t, u in zip(top, under))


SELECTED = blend(PINK, 0x24, BAR)  # the selected entry's fill over the sidebar


class Failure(Exception):
    pass


def log(msg):
    print(msg, flush=True)


# ---- display and Wine ---------------------------------------------------------------


def display_answers():
    if not os.environ.get("DISPLAY"):
        return False
    return subprocess.run(["xdpyinfo"], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def start_own_display():
    # Xvfb picks a free display number itself and tells it on the pipe, so two
    # starts at the same moment never share one.
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                             "1600x1000x24", "-nolisten", "tcp"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    if not number.isdigit():
        xvfb.kill()
        xvfb.wait()
        raise Failure("Xvfb did not start")
    os.environ["DISPLAY"] = ":" + number
    for _ in range(50):
        if display_answers():
            return xvfb
        time.sleep(0.1)
    xvfb.kill()
    xvfb.wait()
    raise Failure("Xvfb on :%s does not answer" % number)


def prepare_wine():
    # scripts/test.sh gives the build tree's prefix (fonts mapped) and a running
    # wineserver; run by hand, Wine's default prefix serves as well: the checks
    # read colours, not text.
    os.environ.setdefault("WINEDEBUG", "-all")


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


# Every process of one start carries this mark in its environment. Wine runs
# the shell, the program and the program's own children (mpv) as processes
# of no parent of ours, so the mark is how the end of a run finds them all.
RUN_MARK = "QV_SMOKE_RUN"

# What the Windows shell would read as its own in a "set NAME=VALUE&&" line.
SHELL_SPECIALS = frozenset('&|<>^%"\r\n')


def start_program(exe, appdata, localappdata, stderr_path, env=()):
    """env: more (name, value) pairs for the program (the fake mpv's, say).
    stop_program ends what this starts."""
    # Wine takes APPDATA from the prefix's profile, not from our environment, so
    # a Windows shell sets them for the program it starts.
    pairs = [("APPDATA", windows_path(appdata)), ("LOCALAPPDATA", windows_path(localappdata))]
    pairs += list(env)
    for name, value in pairs:
        if SHELL_SPECIALS & set(name + value):
            raise Failure("%s=%s would not reach the program as it is through the shell"
                          % (name, value))
    command = "".join("set %s=%s&& " % kv for kv in pairs) + windows_path(exe)
    mark = "%d-%d" % (os.getpid(), time.monotonic_ns())
    err = open(stderr_path, "wb")
    proc = subprocess.Popen(["wine", "cmd", "/c", command], stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=err,
                            env=dict(os.environ, **{RUN_MARK: mark}))
    err.close()
    proc.run_mark = mark
    return proc


# ---- X helpers ----------------------------------------------------------------------


def xdotool(*args, check=True):
    r = subprocess.run(["xdotool"] + [str(a) for a in args], capture_output=True, text=True)
    if check and r.returncode != 0:
        raise Failure("xdotool %s: %s" % (" ".join(map(str, args)), r.stderr.strip()))
    return r.stdout


def windows_named(name):
    out = xdotool("search", "--name", name, check=False)
    return [w for w in out.split() if w]


def window_origin(window):
    out = xdotool("getwindowgeometry", "--shell", window)
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


class Shot:
    """A screenshot of the root window with pixel access in client coordinates."""

    def __init__(self, path, origin):
        subprocess.run(["import", "-window", "root", path], check=True)
        raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True,
                             capture_output=True).stdout
        size = subprocess.run(["identify", "-format", "%w %h", path], check=True,
                              capture_output=True, text=True).stdout.split()
        self.width, self.height = int(size[0]), int(size[1])
        self.raw = raw
        self.path = path
        self.ox, self.oy = origin[0], origin[1]

    def pixel(self, x, y):
        i = ((self.oy + y) * self.width + (self.ox + x)) * 3
        return tuple(self.raw[i:i + 3])

    def near(self, x, y, want, tolerance=6):
        got = self.pixel(x, y)
        return all(abs(g - w) <= tolerance for g, w in zip(got, want))

    def expect(self, x, y, want, what):
        if not self.near(x, y, want):
            raise Failure("%s: pixel (%d, %d) is %s, want about %s (%s)"
                          % (what, x, y, self.pixel(x, y), want, self.path))

    def differs_in(self, box, colour):
        x0, y0, x1, y1 = box
        for y in range(y0, y1, 2):
            for x in range(x0, x1, 2):
                if not self.near(x, y, colour, 20):
                    return True
        return False


def wait_for(what, timeout, probe, interval=0.25):
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for " + what)
        time.sleep(interval)


# ---- fake service --------------------------------------------------------------------


def control_address(binary_dir):
    with open(os.path.join(binary_dir, "fakeservice", "port")) as f:
        return "http://127.0.0.1:%d" % int(f.read().strip())


def control(base, method, path, body=None):
    data = None if body is None else json.dumps(body).encode()
    req = urllib.request.Request(base + path, data=data, method=method,
                                 headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(req, timeout=10) as r:
        text = r.read().decode()
        return json.loads(text) if text else None


# ---- the program's end ----------------------------------------------------------------


def wait_exit(proc, timeout):
    try:
        return proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        return None


def marked_processes(mark):
    """The live processes (pids) whose environment carries the run's mark."""
    want = ("%s=%s" % (RUN_MARK, mark)).encode()
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/environ" % name, "rb") as f:
                env = f.read().split(b"\0")
            with open("/proc/%s/stat" % name, "rb") as f:
                state = f.read().rsplit(b")", 1)[1].split()[0]
        except (OSError, IndexError):
            continue  # gone meanwhile, or not ours to read
        if want in env and state not in (b"Z", b"X"):
            found.append(int(name))
    return found


def stop_program(proc, timeout=30):
    """Ends what start_program started and waits until all of it has gone:
    Wine's launcher, the shell, the program and whatever they started. A
    Windows process of the run left behind (the shell, say) would hold the
    prefix's wineserver after the test."""
    deadline = time.monotonic() + timeout
    while True:
        left = marked_processes(proc.run_mark)
        if not left:
            break
        if time.monotonic() > deadline:
            raise Failure("still running %d s after the end: %s" % (timeout, left))
        for pid in left:
            try:
                os.kill(pid, 9)
            except OSError:
                pass
        time.sleep(0.1)
    proc.wait()


# ---- scenarios -------------------------------------------------------------------------


def trace_lines(stderr_path):
    with open(stderr_path, "rb") as f:
        return f.read().decode("utf-8", "replace").splitlines()


def last_regions(lines):
    """The last complete regions line of the trace, as JSON; None when none."""
    for line in reversed(lines):
        if line.startswith("regions {"):
            try:
                return json.loads(line[len("regions "):])
            except ValueError:
                continue  # still being written
    return None


# The search box's cue text in client pixels: the canvas draws it until the
# box is wanted, then the control does; the two must look the same. The
# caret's columns at the control's left edge are left out.
CUE_BOX = (343, 19, 560, 39)


def cue_difference(before, after):
    """The largest channel difference over the cue box, and how many pixels
    differ by more than 48."""
    x0, y0, x1, y1 = CUE_BOX
    worst, far = 0, 0
    for y in range(y0, y1):
        for x in range(x0, x1):
            d = max(abs(a - b) for a, b in zip(before.pixel(x, y), after.pixel(x, y)))
            worst = max(worst, d)
            far += d > 48
    return worst, far


def check_search_field_not_made(stderr_path):
    """Home with no interaction: the search box is drawn by the canvas, no
    control is placed, and the common controls' library is not loaded."""
    def painted():
        lines = trace_lines(stderr_path)
        if not any(line.startswith("first page ") for line in lines):
            return None
        return last_regions(lines)

    regions = wait_for("a paint after the first page", 20, painted)
    if any(f["name"] == "search" for f in regions["fields"]):
        raise Failure("the search field's control was made without being wanted")
    if regions.get("comctl32") is not False:
        raise Failure("the common controls' library is loaded on home: %s"
                      % regions.get("comctl32"))


def check_search_field_made_by_click(stderr_path, origin, ready, out):
    """A click in the search box makes its control there with the focus; the
    library comes with it and the cue text looks as the canvas drew it."""
    xdotool("mousemove", origin[0] + 500, origin[1] + 28)
    xdotool("click", "1")
    wait_for("the search field focused", 10,
             lambda: "focus search" in trace_lines(stderr_path))
    # The pointer leaves the box: a repaint traces the fields again.
    xdotool("mousemove", origin[0] + 1265, origin[1] + 700)

    def placed():
        regions = last_regions(trace_lines(stderr_path))
        if not regions:
            return None
        search = [f for f in regions["fields"] if f["name"] == "search"]
        return (search[0], regions) if search else None

    field, regions = wait_for("the search field placed", 20, placed)
    if (field["x"], field["y"]) != (340, 19):
        raise Failure("the search field's control at %s, want (340, 19)" % field)
    if regions.get("comctl32") is not True:
        raise Failure("the search field's control came without the common controls' library")
    shot = Shot(os.path.join(out, "04-search-made.png"), origin)
    worst, far = cue_difference(ready, shot)
    log("search cue: canvas against control, largest difference %d, %d pixels over 48"
        % (worst, far))
    if far > 40:
        raise Failure("the search box's cue changed when its control was made: %d pixels "
                      "differ (%s, %s)" % (far, ready.path, shot.path))


def run_window(exe, out, binary_dir):
    run = os.path.join(out, "run-window")
    shutil.rmtree(run, ignore_errors=True)
    appdata = os.path.join(run, "appdata")
    local = os.path.join(run, "local")
    os.makedirs(appdata)
    os.makedirs(local)
    stderr_path = os.path.join(run, "stderr.log")

    base = control_address(binary_dir)
    try:
        world = control(base, "POST", "/__control/worlds", {"entry_port": ENTRY_PORT})
    except Exception as e:  # noqa: BLE001 - the reason goes into the failure
        raise Failure("no fake-service world on port %d (is it taken?): %s" % (ENTRY_PORT, e))
    log("world %s: entry %s" % (world["id"], world["entry"]))

    before = set(windows_named("^Lumavo$"))
    proc = start_program(exe, appdata, local, stderr_path)
    ours = []
    try:
        ours = wait_for("the main window", 60,
                        lambda: [w for w in windows_named("^Lumavo$") if w not in before])
        window = ours[0]
        origin = window_origin(window)
        log("window %s at %s" % (window, origin))
        if origin[2] < 900 or origin[3] < 550:
            raise Failure("window too small: %s" % (origin,))

        state_file = os.path.join(appdata, "QuorvexPC", "state.json")
        wait_for("state.json", 60, lambda: os.path.isfile(state_file))
        # Keep the pointer off every region while the start screen is checked.
        xdotool("mousemove", origin[0] + 1265, origin[1] + 700)

        checks = [
            (1265, 400, PAGE, "window background right of the page"),
            (100, 700, BAR, "sidebar"),
            (200, 400, BORDER, "sidebar divider"),
            (700, 55, BORDER, "header line"),
            (700, 5, PAGE, "header"),
            (665, 28, SEARCH_BOX, "search box"),
            (180, 88, SELECTED, "home entry selected"),
            (180, 126, BAR, "films entry idle"),
        ]
        last = []

        def ready_shot():
            # A screenshot can catch a frame half copied to the screen, so
            # wait for one where the whole layout is there, past the
            # connecting screen (which leaves the top of the page empty).
            shot = Shot(os.path.join(out, "01-ready.png"), origin)
            last[:] = [shot]
            whole = all(shot.near(x, y, want) for x, y, want, _ in checks)
            return shot if whole and shot.differs_in((228, 70, 700, 130), PAGE) else None

        try:
            shot = wait_for("the first page", 60, ready_shot, interval=0.5)
        except Failure:
            for x, y, want, what in checks:  # says which part is missing
                if last:
                    last[0].expect(x, y, want, what)
            raise

        check_search_field_not_made(stderr_path)
        check_search_field_made_by_click(stderr_path, origin, shot, out)

        with open(state_file, encoding="utf-8") as f:
            state = json.load(f)
        if state.get("domain") != world["domains"][0]:
            raise Failure("state.json domain %r, want the world's %r"
                          % (state.get("domain"), world["domains"][0]))
        if not state.get("device_id"):
            raise Failure("state.json has no device id")
        if not os.path.isdir(os.path.join(local, "QuorvexPC", "images")):
            raise Failure("the images folder was not made under LOCALAPPDATA")

        # Hover over the films entry: it repaints with the hover fill.
        xdotool("mousemove", origin[0] + 100, origin[1] + 141)
        wait_for("the hover fill", 10, lambda: Shot(os.path.join(out, "02-hover.png"), origin)
                 .near(180, 126, HOVER))

        # Click: the action reaches the handler, and the films page becomes current.
        xdotool("click", "1")

        def clicked():
            with open(stderr_path, "rb") as f:
                if b"action kind=1 arg1=1 arg2=0" not in f.read():
                    return None
            shot = Shot(os.path.join(out, "03-clicked.png"), origin)
            return shot if shot.near(180, 126, SELECTED) and shot.near(180, 88, BAR) else None

        wait_for("the films page", 10, clicked)

        # The page loads reached the service in order: home at start-up, then
        # the films page the click opened.
        def loads():
            calls = control(base, "GET", "/__control/worlds/%s/calls?since=0" % world["id"])
            paths = [c["path"] for c in calls if c["method"] == "GET"]
            if "/movie-page" not in paths:
                return None
            return paths

        paths = wait_for("the films page's request", 20, loads)
        if "/home" not in paths or paths.index("/home") > paths.index("/movie-page"):
            raise Failure("page requests out of order: %s" % paths)
        log("page requests: %s" % paths)

        # Alt+F4 arrives as a system key; the window closes and the program ends.
        xdotool("windowfocus", "--sync", window)
        xdotool("key", "alt+F4")
        code = wait_exit(proc, 30)
        if code is None:
            raise Failure("the program did not end after Alt+F4")
        if code != 0:
            raise Failure("exit code %d after closing, want 0" % code)
        log("closed with exit code 0")
    finally:
        stop_program(proc)
        try:
            control(base, "DELETE", "/__control/worlds/" + world["id"])
        except Exception:  # noqa: BLE001 - the world goes with the fixture anyway
            pass


def run_core_failure(exe, out):
    run = os.path.join(out, "run-core-failure")
    shutil.rmtree(run, ignore_errors=True)
    os.makedirs(run)
    blocker = os.path.join(run, "appdata-is-a-file")
    with open(blocker, "w") as f:
        f.write("not a folder\n")
    local = os.path.join(run, "local")
    os.makedirs(local)

    caption = "核心启动失败"
    before = set(windows_named("^%s$" % caption))
    proc = start_program(exe, blocker, local, os.path.join(run, "stderr.log"))
    boxes = []
    try:
        boxes = wait_for("the message box", 60,
                         lambda: [w for w in windows_named("^%s$" % caption) if w not in before])
        Shot(os.path.join(out, "10-core-failure.png"), (0, 0, 0, 0))
        # Without a window manager a key can go astray while the machine is
        # busy: press Return on the box until the program ends.
        code = None
        for _ in range(15):
            xdotool("windowfocus", "--sync", boxes[0], check=False)
            xdotool("key", "Return", check=False)
            code = wait_exit(proc, 2)
            if code is not None:
                break
        if code is None:
            raise Failure("the program did not end after the box was closed")
        if code != 1:
            raise Failure("exit code %d, want 1" % code)
        if os.path.exists(os.path.join(local, "QuorvexPC")):
            raise Failure("start-up went on after the core failed")
        log("core failure: box shown, exit code 1")
    finally:
        stop_program(proc)


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("window", "core-failure"):
        print(__doc__, file=sys.stderr)
        return 2
    mode, exe = sys.argv[1], sys.argv[2]
    binary_dir = os.environ["QV_BINARY_DIR"]
    out = os.path.join(binary_dir, "smoke")
    os.makedirs(out, exist_ok=True)
    xvfb = None
    try:
        # Use the display the test scripts run Wine on. A private Xvfb only
        # when there is none: Wine's desktop process lives on the display of
        # the first window of the prefix, and ending a private Xvfb under it
        # would leave every later Wine process of the run waiting.
        if not display_answers():
            xvfb = start_own_display()
        prepare_wine()
        if mode == "window":
            run_window(exe, out, binary_dir)
        else:
            run_core_failure(exe, out)
        return 0
    except Failure as e:
        print("FAILED: %s" % e, file=sys.stderr, flush=True)
        return 1
    finally:
        if xvfb is not None:
            xvfb.kill()
            xvfb.wait()


if __name__ == "__main__":
    sys.exit(main())
