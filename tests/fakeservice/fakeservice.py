#!/usr/bin/python3
"""Loopback fake of the video service (see README.md in this folder).

  fakeservice.py --daemon --state-dir DIR   start in the background; DIR/port, DIR/pid
  fakeservice.py --stop --state-dir DIR     stop it (exit 0 also when it is gone)
  fakeservice.py --port N [--state-dir DIR] control server in the foreground
  fakeservice.py --serve-world --port N     one world whose entry listens on port N
"""

import argparse
import json
import os
import signal
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from qvfake.control import ControlPlane  # noqa: E402
from qvfake.httpserve import idle_seconds  # noqa: E402

DAEMON_IDLE = 30 * 60
DAEMON_LIFETIME = 2 * 60 * 60
START_WAIT = 30


def write_atomic(path, text):
    tmp = "%s.tmp.%d" % (path, os.getpid())
    with open(tmp, "w") as f:
        f.write(text)
    os.replace(tmp, path)


def is_our_process(pid):
    """True when pid is a running fake service (so a stale pid file never kills a stranger)."""
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            cmdline = f.read().split(b"\0")
    except OSError:
        return False
    return any(arg.endswith(b"fakeservice.py") for arg in cmdline)


def read_pid(state_dir):
    try:
        with open(os.path.join(state_dir, "pid")) as f:
            return int(f.read().strip())
    except (OSError, ValueError):
        return None


def stop(state_dir):
    pid = read_pid(state_dir)
    if pid and is_our_process(pid):
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline and is_our_process(pid):
            time.sleep(0.05)
        if is_our_process(pid):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
    for name in ("port", "pid"):
        try:
            os.unlink(os.path.join(state_dir, name))
        except FileNotFoundError:
            pass
    return 0


def daemon(args):
    state_dir = os.path.abspath(args.state_dir)
    os.makedirs(state_dir, exist_ok=True)
    stop(state_dir)  # a run that was killed may have left one behind
    log = open(os.path.join(state_dir, "fakeservice.log"), "ab")
    cmd = [sys.executable, os.path.abspath(__file__), "--port", "0", "--state-dir", state_dir,
           "--idle-timeout", str(args.idle_timeout or DAEMON_IDLE),
           "--max-lifetime", str(args.max_lifetime or DAEMON_LIFETIME)]
    if args.world_config:
        cmd += ["--world-config", os.path.abspath(args.world_config)]
    child = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                             start_new_session=True, close_fds=True)
    port_file = os.path.join(state_dir, "port")
    deadline = time.monotonic() + START_WAIT
    while time.monotonic() < deadline:
        if os.path.exists(port_file):
            return 0
        if child.poll() is not None:
            sys.stderr.write("fake service exited early (code %s); see %s\n" %
                             (child.returncode, log.name))
            return 1
        time.sleep(0.05)
    sys.stderr.write("fake service did not start within %d s\n" % START_WAIT)
    child.kill()
    return 1


def load_world_config(path):
    if not path:
        return {}
    with open(path, encoding="utf-8") as f:
        cfg = json.load(f)
    if not isinstance(cfg, dict):
        raise SystemExit("--world-config must hold a JSON object")
    return cfg


def run_foreground(args):
    stop_event = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop_event.set())
    signal.signal(signal.SIGINT, lambda *_: stop_event.set())
    world_options = load_world_config(args.world_config)

    if args.serve_world:
        plane = ControlPlane(port=0)
        world = plane.create_world(dict(world_options, entry_port=args.port), world_id="w0")
        desc = world.describe()
        desc["control"] = "http://127.0.0.1:%d" % plane.port
        print(json.dumps(desc, ensure_ascii=False), flush=True)
    else:
        plane = ControlPlane(port=args.port)
        if world_options:
            plane.create_world(world_options, world_id="w0")
        if args.state_dir:
            state_dir = os.path.abspath(args.state_dir)
            os.makedirs(state_dir, exist_ok=True)
            write_atomic(os.path.join(state_dir, "pid"), "%d\n" % os.getpid())
            write_atomic(os.path.join(state_dir, "port"), "%d\n" % plane.port)
        print("control port %d" % plane.port, flush=True)

    started = time.monotonic()
    try:
        while not stop_event.wait(1.0):
            if args.idle_timeout and idle_seconds() > args.idle_timeout:
                break
            if args.max_lifetime and time.monotonic() - started > args.max_lifetime:
                break
    finally:
        if args.state_dir and not args.serve_world:
            # Only remove the files when they still describe this process.
            if read_pid(args.state_dir) == os.getpid():
                for name in ("port", "pid"):
                    try:
                        os.unlink(os.path.join(args.state_dir, name))
                    except FileNotFoundError:
                        pass
        plane.close()
    return 0


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__,
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    mode = p.add_mutually_exclusive_group()
    mode.add_argument("--daemon", action="store_true", help="start in the background")
    mode.add_argument("--stop", action="store_true", help="stop the background server")
    mode.add_argument("--serve-world", action="store_true",
                      help="serve one world with its entry on --port")
    p.add_argument("--state-dir", help="folder for the port and pid files")
    p.add_argument("--port", type=int, default=0, help="control port (entry port with "
                   "--serve-world); 0 picks a free one")
    p.add_argument("--world-config", help="JSON file with world options (and switches)")
    p.add_argument("--idle-timeout", type=float, default=0, help="exit after this many idle "
                   "seconds (0: never; the daemon uses %d)" % DAEMON_IDLE)
    p.add_argument("--max-lifetime", type=float, default=0, help="exit after this many seconds "
                   "(0: never; the daemon uses %d)" % DAEMON_LIFETIME)
    args = p.parse_args(argv)
    if (args.daemon or args.stop) and not args.state_dir:
        p.error("--daemon and --stop need --state-dir")
    if args.stop:
        return stop(os.path.abspath(args.state_dir))
    if args.daemon:
        return daemon(args)
    if args.serve_world and not args.port:
        p.error("--serve-world needs --port")
    return run_foreground(args)


if __name__ == "__main__":
    sys.exit(main())
