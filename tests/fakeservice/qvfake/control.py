"""The control plane: a loopback JSON API that creates, switches, inspects and removes worlds."""

import itertools
import json
import re
import threading
from urllib.parse import parse_qs, urlsplit

from .httpserve import BaseHandler, Listener, touch
from .rules import SwitchError
from .world import World

WORLD_PATH = re.compile(r"^/__control/worlds/([A-Za-z0-9_-]+)(/[a-z_]+)?$")


class ControlPlane:
    def __init__(self, port=0):
        self.lock = threading.Lock()
        self.worlds = {}
        self.ids = itertools.count(1)
        self.listener = Listener(ControlHandler, self, "control", port=port)

    @property
    def port(self):
        return self.listener.port

    def create_world(self, options, world_id=None):
        with self.lock:
            world_id = world_id or "w%d" % next(self.ids)
        world = World(world_id, options)
        with self.lock:
            self.worlds[world_id] = world
        return world

    def world(self, world_id):
        with self.lock:
            return self.worlds.get(world_id)

    def remove_world(self, world_id):
        with self.lock:
            world = self.worlds.pop(world_id, None)
        if world:
            world.close()
        return world is not None

    def close(self):
        with self.lock:
            worlds = list(self.worlds.values())
            self.worlds.clear()
        for world in worlds:
            world.close()
        self.listener.close()


class ControlHandler(BaseHandler):
    def do_GET(self):
        touch()
        plane = self.server.owner
        raw = self.read_body()
        try:
            body = json.loads(raw) if raw.strip() else {}
        except ValueError:
            return self._reply(400, {"error": "body is not JSON"})
        path = self.path.split("?", 1)[0]
        try:
            return self._route(plane, path, body)
        except (SwitchError, ValueError, TypeError) as exc:
            return self._reply(400, {"error": str(exc)})

    do_POST = do_DELETE = do_PUT = do_GET

    def _route(self, plane, path, body):
        cmd = self.command
        if path == "/__control/health" and cmd == "GET":
            return self._reply(200, {"ok": True, "worlds": sorted(plane.worlds)})
        if path == "/__control/worlds" and cmd == "POST":
            if not isinstance(body, dict):
                raise ValueError("world options must be a JSON object")
            world = plane.create_world(body)
            return self._reply(201, world.describe())
        m = WORLD_PATH.match(path)
        if not m:
            return self._reply(404, {"error": "no such control path"})
        world = plane.world(m.group(1))
        if world is None:
            return self._reply(404, {"error": "no such world"})
        sub = m.group(2) or ""
        if sub == "" and cmd == "GET":
            return self._reply(200, world.describe())
        if sub == "" and cmd == "DELETE":
            plane.remove_world(world.id)
            return self._reply(200, {"ok": True})
        if sub == "/switches" and cmd == "POST":
            world.apply_switches(body)
            return self._reply(200, world.switches.snapshot())
        if sub == "/switches" and cmd == "GET":
            return self._reply(200, world.switches.snapshot())
        if sub == "/stats" and cmd == "GET":
            with world.lock:
                sessions = sorted(s.decode("latin-1") for s in world.sessions)
            return self._reply(200, world.stats.snapshot(sessions))
        if sub == "/wait" and cmd == "POST":
            path, count = body.get("path", ""), int(body.get("count", 1))
            n = world.stats.wait_for(path, count, max(0, body.get("ms", 15000)) / 1000.0)
            return self._reply(200, {"ok": n >= count, "count": n})
        if sub == "/stats" and cmd == "DELETE":
            world.stats.clear()
            return self._reply(200, {"ok": True})
        if sub == "/reset" and cmd == "POST":
            world.reset()
            return self._reply(200, world.describe())
        if sub == "/state" and cmd == "GET":
            with world.data.lock:
                return self._reply(200, world.data.snapshot())
        if sub == "/calls" and cmd == "GET":
            query = parse_qs(urlsplit(self.path).query)
            since = int((query.get("since") or ["0"])[0])
            return self._reply(200, world.stats.calls(since))
        return self._reply(404, {"error": "no such control path"})

    def _reply(self, status, obj):
        body = json.dumps(obj, ensure_ascii=False).encode("utf-8")
        self.send_bytes(status, body)
