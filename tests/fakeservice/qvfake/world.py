"""A world: one isolated fake service (entry, API domains, danmaku server) with its own state.

Sections: World (servers, sessions, settings), Stats (what tests assert on),
the request pipeline (ServiceHandler: record, open the frame, apply fault
switches, dispatch, seal the reply) and the plain endpoints (config, version,
key exchange, danmaku).
"""

import copy
import hmac
import json
import os
import re
import sys
import threading
import traceback
import time
from urllib.parse import parse_qs, urlsplit

from . import frame
from .envelope import ROUTER, Reply, envelope, fail, ok
from .httpserve import BaseHandler, Listener, close_all, touch
from .catalogue import media_playlist, poster_png
from .commerce import cents, mark_paid
from .common import int_value, now_text
from .rules import Switches
from .service import ServiceData

PLAIN_PATHS = ("/app/v1/config", "/app/v1/version", "/app/v1/exchange")
QUERY_METHODS = ("GET", "DELETE", "HEAD")
DEFAULT_EXCHANGE_KEY = "quorvex-test-exchange-key-0000001"
DEFAULT_EXCHANGE_WINDOW = 300
DANMAKU_GET_PATH = "/danmaku"
DANMAKU_ADD_PATH = "/danmaku/send"
IMAGE_RE = re.compile(r"^/images/[A-Za-z0-9_-]+\.png$")
MEDIA_RE = re.compile(r"^/media/[0-9]+/[0-9]+/[0-9]+/[0-9]+\.m3u8$")

MSG_PLAIN_REFUSED = "该接口要求加密传输"
MSG_UNKNOWN_SESSION = "加密会话不存在或已过期，请重新协商会话"
MSG_BAD_FRAME = "加密帧格式无效，无法解密"
MSG_DECRYPT_FAILED = "请求解密失败"

HTML_PAGE = ("<!DOCTYPE html><html><head><title>502 Bad Gateway</title></head>"
             "<body><h1>502 Bad Gateway</h1><p>upstream unavailable</p></body></html>")


# Where a world with a fixed entry port puts its domains and its danmaku service.
FOLLOW_OFFSET = 10000


class World:
    def __init__(self, world_id, options):
        self.id = world_id
        self.lock = threading.Lock()
        self.switches = Switches()
        self.stats = Stats()
        self.sessions = {}  # session id bytes -> the key's frame.session_cipher
        self.data = ServiceData()
        ndomains = options.get("domains", 1)
        if not isinstance(ndomains, int) or isinstance(ndomains, bool) or not 1 <= ndomains <= 8:
            raise ValueError("domains must be an integer from 1 to 8")
        self.initial_switches = {k: v for k, v in options.items() if k not in ("domains",
                                                                                "entry_port")}
        entry_port = options.get("entry_port", 0)
        self.entry = Listener(ServiceHandler, self, "entry", port=entry_port)
        # With a fixed entry port the others take fixed ports too when they are free, so a
        # domain remembered by a client stays valid from one manual run to the next. They lie
        # FOLLOW_OFFSET above it: the ports right after it are other worktrees' entry ports.
        follow = entry_port + FOLLOW_OFFSET if entry_port else 0
        if follow + ndomains > 65535:
            follow = 0
        self.domains = [_listen(self, "domain", i, follow and follow + i)
                        for i in range(ndomains)]
        self.danmaku = _listen(self, "danmaku", None, follow and follow + ndomains)
        try:
            self.apply_switches(self.initial_switches)
        except Exception:
            self.close()
            raise

    # --- description and control ---

    def describe(self):
        return {
            "id": self.id,
            "entry": self.entry.url,
            "domains": [d.url for d in self.domains],
            "danmaku_get": self.danmaku.url + DANMAKU_GET_PATH,
            "danmaku_add": self.danmaku.url + DANMAKU_ADD_PATH,
        }

    def listener(self, name):
        if name == "entry":
            return self.entry
        if name == "danmaku":
            return self.danmaku
        if isinstance(name, int) and not isinstance(name, bool) and 0 <= name < len(self.domains):
            return self.domains[name]
        raise ValueError("down: unknown server %r" % (name,))

    def apply_switches(self, changes):
        if "down" in changes and changes["down"] is not None:
            down = changes["down"]
            if not isinstance(down, list):
                raise ValueError("down must be a list")
            for name in down:
                self.listener(name)
        for action, value in self.switches.apply(changes):
            if action == "forget_sessions":
                with self.lock:
                    self.sessions.clear()
            else:
                with self.data.lock:
                    data_action(self, action, value)
        if "down" in changes:
            self._sync_down()

    def _sync_down(self):
        down = self.switches.setting("down", []) or []
        for name, lst in [("entry", self.entry), ("danmaku", self.danmaku)] + list(
                enumerate(self.domains)):
            if name in down:
                lst.take_down()
            else:
                lst.bring_up()

    def reset(self):
        self.switches.clear()
        self.stats.clear()
        with self.lock:
            self.sessions.clear()
            self.data = ServiceData()
        self.apply_switches(self.initial_switches)
        self._sync_down()

    def close(self):
        self.switches.clear()  # lets held requests go
        close_all([self.entry, self.danmaku] + self.domains)

    # --- settings read by the endpoints ---

    def exchange_key(self):
        return self.switches.setting("exchange_key", DEFAULT_EXCHANGE_KEY)

    def exchange_window(self):
        return self.switches.setting("exchange_window", DEFAULT_EXCHANGE_WINDOW)

    def address_for(self, value, default):
        """A domain index names that domain's address; a text is used verbatim."""
        if value is None:
            return default
        if isinstance(value, int) and not isinstance(value, bool):
            return self.domains[value].url if 0 <= value < len(self.domains) else default
        return value

    def config_data(self):
        cfg = {
            "categories": [{"id": "1", "name": "电影"}, {"id": "2", "name": "电视剧"},
                           {"id": "3", "name": "动漫"}, {"id": "4", "name": "综艺"}],
            "tv_categories": [{"id": "13", "name": "国产剧"}, {"id": "14", "name": "港台剧"},
                              {"id": "15", "name": "日韩剧"}, {"id": "16", "name": "欧美剧"}],
            "domain": self.address_for(self.switches.setting("config_domain"),
                                       self.domains[0].url),
            "danmaku": {"get": self.danmaku.url + DANMAKU_GET_PATH,
                        "add": self.danmaku.url + DANMAKU_ADD_PATH},
        }
        cfg.update(copy.deepcopy(self.switches.setting("config", {})))
        return cfg

    def version_data(self):
        rec = {"version": "1.0.6", "title": "", "content": "", "downlink": "", "must": 0}
        rec.update(copy.deepcopy(self.switches.setting("version", {})))
        if self.switches.has_setting("version_domain"):
            rec["domain"] = self.address_for(self.switches.setting("version_domain"), "")
        return rec

    def session_key(self, sid):
        """The session's cipher (what frame.open_frame and seal_frame take), or None."""
        with self.lock:
            return self.sessions.get(sid)

    def add_session(self, sid, key):
        cipher = frame.session_cipher(key)
        with self.lock:
            self.sessions[sid] = cipher


def _listen(world, role, index, port):
    if port:
        try:
            return Listener(ServiceHandler, world, role, index=index, port=port)
        except OSError:
            pass
    return Listener(ServiceHandler, world, role, index=index)


def _user_of(world, value, action):
    uid = int_value(value.get("user") if isinstance(value, dict) else None)
    user = world.data.users.get(uid) if uid is not None else None
    if user is None:
        raise ValueError("%s: \"user\" must name a user id of the world" % action)
    return user


def data_action(world, action, value):
    """The one-shot switches that change service data (see README, Control API)."""
    if action == "pay_order":
        pending = [o for o in world.data.orders if o["status"] == 0 and o["type"] == "recharge"]
        if value is not True:
            pending = [o for o in pending if o["order_id"] == value]
            if not pending:
                raise ValueError("pay_order: no pending recharge order %r" % (value,))
        for order in pending:
            mark_paid(world, order)
    elif action == "set_balance":
        user = _user_of(world, value, action)
        balance = value.get("balance")
        if isinstance(balance, bool) or not isinstance(balance, (int, float)) or balance < 0:
            raise ValueError("set_balance: \"balance\" must be a number of 0 or more")
        user["balance_cents"] = cents(balance)
    elif action == "set_coins":
        user = _user_of(world, value, action)
        coin = int_value(value.get("coin"))
        if coin is None or coin < 0:
            raise ValueError("set_coins: \"coin\" must be an integer of 0 or more")
        user["coin"] = coin
    elif action == "add_playlists":
        user = _user_of(world, value, action)
        count = int_value(value.get("count"))
        if count is None or not 1 <= count <= 100:
            raise ValueError("add_playlists: \"count\" must be an integer from 1 to 100")
        for n in range(1, count + 1):
            world.data.playlists.append({
                "id": world.data.next_playlist_id, "title": "%s的片单 %d" % (user["nickname"] or
                                                                          user["username"], n),
                "description": "", "is_public": 1, "user_id": user["id"],
                "user_name": user["nickname"] or user["username"], "like_count": 0,
                "view_count": 0, "vod_ids": [], "create_time": now_text()})
            world.data.next_playlist_id += 1
    elif action == "set_vip":
        user = _user_of(world, value, action)
        expiry = value.get("vip_expire_time")
        if not isinstance(expiry, str):
            raise ValueError("set_vip: \"vip_expire_time\" must be a text (\"\": no VIP)")
        user["vip_expire_time"] = expiry


class Stats:
    def __init__(self):
        self.lock = threading.Lock()
        self.recorded = threading.Condition(self.lock)  # signalled per request
        self.clear()

    def clear(self):
        with getattr(self, "lock"):
            self.seq = 0
            self.exchanges = 0
            self.exchange_requests = 0
            self.by_path = {}
            self.by_method = {}
            self.by_route = {}
            self.last = {}
            self.log = []

    def record(self, req):
        with self.lock:
            self.seq += 1
            req["seq"] = self.seq
            self.by_path[req["path"]] = self.by_path.get(req["path"], 0) + 1
            self.by_method[req["method"]] = self.by_method.get(req["method"], 0) + 1
            route = req["method"] + " " + req["path"]
            self.by_route[route] = self.by_route.get(route, 0) + 1
            if req["path"] == "/app/v1/exchange":
                self.exchange_requests += 1
            self.last[req["path"]] = req
            self.log.append(req)
            self.recorded.notify_all()

    def wait_for(self, path, count, seconds):
        """Waits until the log holds count requests of path; their number."""
        with self.recorded:
            self.recorded.wait_for(lambda: self.by_path.get(path, 0) >= count, timeout=seconds)
            return self.by_path.get(path, 0)

    def count_exchange(self):
        with self.lock:
            self.exchanges += 1

    def calls(self, since=0):
        """The business calls on the domains after seq `since`, in arrival order, compact:
        the effective method, the path below /app/v1, the parameters (a query call's
        plaintext object, else the address's query), the JSON body and the reply."""
        with self.lock:
            entries = [e for e in self.log if e["seq"] > since]
        out = []
        for e in entries:
            if e["server"] != "domain" or not e["path"].startswith("/app/v1/") or \
                    e["path"] in PLAIN_PATHS:
                continue
            params, payload = dict(e["args"]), None
            if e["plaintext"] is not None:
                try:
                    value = json.loads(e["plaintext"]) if e["plaintext"].strip() else None
                except ValueError:
                    value = e["plaintext"]
                if e["method"] in QUERY_METHODS:
                    params = value if isinstance(value, dict) else {}
                else:
                    payload = value
            out.append({"seq": e["seq"], "method": e["method"],
                        "path": e["path"][len("/app/v1"):], "params": params, "body": payload,
                        "status": e["status"], "code": e.get("reply_code"),
                        "faults": list(e["faults"])})
        return copy.deepcopy(out)

    def snapshot(self, sessions):
        with self.lock:
            return copy.deepcopy({
                "requests": self.seq,
                "exchanges": self.exchanges,
                "exchange_requests": self.exchange_requests,
                "sessions": sessions,
                "by_path": self.by_path,
                "by_method": self.by_method,
                "by_route": self.by_route,
                "last": self.last,
                "log": self.log,
            })


class Call:
    """A business request after opening: what the endpoint functions read."""

    def __init__(self, method, path, args, body, headers):
        self.method = method
        self.path = path
        self.args = args  # query parameters: key -> text (first value)
        self.body = body  # parsed JSON body, None without one
        self.headers = headers  # lower-case name -> value

    def header(self, name):
        return self.headers.get(name.lower(), "")

    def bearer(self):
        auth = self.header("authorization")
        return auth[7:].strip() if auth.startswith("Bearer ") else ""


def _json_bytes(obj):
    return json.dumps(obj, ensure_ascii=False, separators=(",", ":")).encode("utf-8")


def _text(data):
    return data.decode("utf-8", errors="replace")


class ServiceHandler(BaseHandler):
    def do_GET(self):
        self._serve()

    do_POST = do_PUT = do_DELETE = do_PATCH = do_HEAD = do_OPTIONS = do_GET

    # --- the pipeline ---

    def _serve(self):
        touch()
        world = self.server.owner
        if self.server.down:
            self.drop_connection("close")
            return
        raw = self.read_body()
        url = urlsplit(self.path)
        headers = {}
        lower = {}
        for name, value in self.headers.items():
            headers[name] = value
            lower[name.lower()] = value
        req = {
            "server": self.server.role,
            "domain": self.server.index,
            "wire_method": self.command,
            "method": self.command,
            "path": url.path,
            "query": url.query,
            "args": {k: v[0] for k, v in parse_qs(url.query, keep_blank_values=True).items()},
            "headers": headers,
            "header_list": [[n, v] for n, v in self.headers.items()],
            "sealed": False,
            "session_id": None,
            "plaintext": None,
            "body": None,
            "faults": [],
            "status": None,
        }
        self.req = req
        self.world = world
        self.session = None  # (sid, cipher) for sealing the reply
        problem = self._open(raw, lower)
        world.stats.record(req)

        rule = world.switches.take("delay", req)
        if rule:
            req["faults"].append("delay")
            if rule.get("hold"):
                # No reply until the test changes the switches: a client's
                # time-out then wins by construction, not by a race.
                world.switches.hold(max(0, rule.get("ms", 120000)) / 1000.0)
            else:
                time.sleep(max(0, rule.get("ms", 0)) / 1000.0)
        rule = world.switches.take("drop", req)
        if rule:
            req["faults"].append("drop")
            req["status"] = 0
            self.drop_connection(rule.get("mode", "close"))
            return
        rule = world.switches.take("redirect", req)
        if rule:
            req["faults"].append("redirect")
            status = rule.get("status", 302)
            location = rule.get("location", "http://127.0.0.1:9/moved")
            body = ("<html><head><title>Moved</title></head><body>"
                    "<a href=\"%s\">moved</a></body></html>" % location).encode()
            self._send(status, body, "text/html; charset=utf-8", [("Location", location)])
            return
        rule = world.switches.take("reply", req)
        if rule:
            req["faults"].append("reply")
            self._send_fault_reply(rule)
            return
        if problem is not None:
            self._send_reply(problem, seal=False)
            return
        fixture = world.switches.take_fixture(req)
        if fixture:
            req["faults"].append("fixture")
            self._send_reply(_fixture_reply(fixture), seal=self.session is not None)
            return
        self._send_reply(self._dispatch(lower), seal=self.session is not None)

    def _open(self, raw, lower):
        """Fills the request record; returns the error reply the request deserves, if any."""
        req = self.req
        role = self.server.role
        if role == "danmaku" or req["path"] in PLAIN_PATHS or role == "entry":
            req["body"] = _text(raw)
            return None
        if not req["path"].startswith("/app/v1/"):
            req["body"] = _text(raw)
            return None
        ctype = lower.get("content-type", "")
        if "application/octet-stream" not in ctype and not frame.looks_like_frame(raw):
            req["body"] = _text(raw)
            return fail(403, MSG_PLAIN_REFUSED, code=403)
        req["sealed"] = True
        try:
            sid = frame.frame_session_id(raw)
        except frame.FrameError:
            return fail(403, MSG_BAD_FRAME)
        req["session_id"] = _text(sid)
        key = self.world.session_key(sid)
        if key is None:
            return fail(403, MSG_UNKNOWN_SESSION)
        try:
            _, plain = frame.open_frame(raw, key)
        except frame.FrameError:
            return fail(403, MSG_DECRYPT_FAILED)
        self.session = (sid, key)
        req["plaintext"] = _text(plain)
        qv_method = lower.get("x-qv-method")
        if qv_method and self.command == "POST":
            req["method"] = qv_method.strip().upper()
        return None

    def _dispatch(self, lower):
        req = self.req
        world = self.world
        role = self.server.role
        if req["method"] in ("GET", "HEAD") and IMAGE_RE.match(req["path"]):
            return Reply(200, poster_png(req["path"]), "image/png")
        if req["method"] in ("GET", "HEAD") and MEDIA_RE.match(req["path"]):
            return media_playlist()
        if role == "danmaku":
            return danmaku_endpoint(world, req)
        if req["path"] == "/app/v1/config":
            return ok(world.config_data())
        if req["path"] == "/app/v1/version":
            return ok(world.version_data())
        if req["path"] == "/app/v1/exchange" and role == "domain":
            return exchange_endpoint(world, req)
        if role == "entry" or not req["sealed"]:
            return fail(404)
        try:
            payload = json.loads(req["plaintext"]) if req["plaintext"].strip() else {}
        except ValueError:
            return fail(400, "请求体不是有效的 JSON")
        if req["method"] in QUERY_METHODS:
            if not isinstance(payload, dict):
                return fail(400, "查询参数必须是 JSON 对象")
            args = {str(k): v for k, v in payload.items()}
            body = None
        else:
            args = dict(req["args"])
            body = payload
        path = req["path"][len("/app/v1"):]
        call = Call(req["method"], path, args, body, lower)
        try:
            with world.data.lock:
                return ROUTER.dispatch(world, call)
        except Exception:  # a fault of the fake itself: answer like a failing service
            traceback.print_exc(file=sys.stderr)
            return fail(500)

    # --- replies ---

    def _send_fault_reply(self, rule):
        status = rule.get("status", 503)
        if rule.get("empty"):
            self._send(status, b"", rule.get("content_type", "application/json"))
            return
        if "raw" in rule:
            raw = rule["raw"] if rule["raw"] is not True else HTML_PAGE
            self._send(status, raw.encode("utf-8"), rule.get("content_type",
                                                             "text/html; charset=utf-8"))
            return
        if "envelope" in rule:
            body = rule["envelope"]
        else:
            body = envelope(rule.get("code", status), rule.get("message"), rule.get("data"),
                            rule.get("error_type"), has_data="data" in rule)
        self._send_reply(Reply(status, body), seal=bool(rule.get("seal")) and
                         self.session is not None)

    def _send_reply(self, reply, seal):
        world = self.world
        rule = world.switches.take("oversize", self.req)
        if rule:
            self.req["faults"].append("oversize")
            size = int(rule.get("bytes", 17 * 1024 * 1024))
            head = _json_bytes({"code": 200, "message": "ok", "data": [], "padding": ""})
            pad = max(0, size - len(head))
            body = head[:-2] + b"x" * pad + b"\"}"
        elif isinstance(reply.body, bytes):
            self._send(reply.status, reply.body, reply.content_type)
            return
        else:
            if isinstance(reply.body, dict):
                self.req["reply_code"] = reply.body.get("code")
            body = _json_bytes(reply.body)
        if not seal:
            self._send(reply.status, body)
            return
        sid, key = self.session
        rule = world.switches.take("wrong_session", self.req)
        if rule:
            self.req["faults"].append("wrong_session")
            sid = rule.get("session_id", "other-" + sid.decode("latin-1")[:40]).encode()
        sealed = frame.seal_frame(sid, key, body)
        rule = world.switches.take("tamper", self.req)
        if rule:
            self.req["faults"].append("tamper")
            sealed = sealed[:-1] + bytes([sealed[-1] ^ 0x01])
        self._send(reply.status, sealed, "application/octet-stream")

    def _send(self, status, body, content_type="application/json; charset=utf-8", extra=()):
        self.req["status"] = status
        self.send_bytes(status, body, content_type, extra)


def _fixture_reply(fx):
    status = fx.get("status", 200)
    if "envelope" in fx:
        return Reply(status, fx["envelope"])
    if "data" in fx:
        return Reply(status, envelope(fx.get("code", status), fx.get("message"), fx["data"]))
    value = fx.get("reply")
    if isinstance(value, dict) and isinstance(value.get("code"), int):
        return Reply(status, value)
    return Reply(status, envelope(fx.get("code", status), fx.get("message"), value))


# --- plain endpoints ---


def exchange_endpoint(world, req):
    rule = world.switches.take("exchange", req) or {}
    if rule:
        req["faults"].append("exchange")
    if "code" in rule and rule["code"] != 200:
        code = rule["code"]
        status = rule.get("status", code if isinstance(code, int) and code >= 400 else 200)
        return Reply(status, envelope(code, rule.get("message", "密钥交换被拒绝"), None,
                                      has_data=False))
    try:
        body = json.loads(req["body"] or "")
    except ValueError:
        return fail(400, "密钥交换请求不是有效的 JSON")
    if not isinstance(body, dict):
        return fail(400, "密钥交换请求必须是 JSON 对象")
    pub_text = body.get("client_public_key")
    sig = body.get("signature")
    ts = body.get("timestamp")
    if not isinstance(pub_text, str) or not isinstance(sig, str) or not isinstance(
            ts, int) or isinstance(ts, bool):
        return fail(400, "密钥交换参数缺失或类型错误")
    try:
        pub = frame.b64decode_strict(pub_text)
    except ValueError:
        pub = b""
    if len(pub) != 32:
        return fail(400, "客户端公钥格式无效")
    expected = frame.exchange_signature(world.exchange_key(), pub_text, ts)
    if not hmac.compare_digest(expected.encode(), sig.encode("utf-8", "replace")):
        return fail(403, "密钥交换签名校验失败")
    window = world.exchange_window()
    if window and abs(time.time() - ts) > window:
        return fail(403, "密钥交换时间戳超出允许范围")
    priv, server_pub = frame.new_keypair()
    try:
        key = frame.shared_secret(priv, pub)
    except ValueError:
        return fail(400, "客户端公钥无效")
    sid = os.urandom(16).hex()
    world.add_session(sid.encode(), key)
    world.stats.count_exchange()
    data = {"server_public_key": frame.b64(server_pub), "session_id": sid}
    if "server_public_key" in rule:
        data["server_public_key"] = rule["server_public_key"]
    if "session_id" in rule:
        data["session_id"] = rule["session_id"]
    return ok(data)


def danmaku_endpoint(world, req):
    path = req["path"]
    with world.data.lock:
        if req["method"] == "POST" and path == DANMAKU_ADD_PATH:
            try:
                body = json.loads(req["body"] or "")
            except ValueError:
                return Reply(400, {"code": 400, "msg": "请求体不是有效的 JSON"})
            if not isinstance(body, dict):
                return Reply(400, {"code": 400, "msg": "请求体必须是 JSON 对象"})
            return Reply(200, world.data.add_danmaku(body))
        if req["method"] in ("GET", "HEAD") and path.startswith(DANMAKU_GET_PATH + "/"):
            key = path[len(DANMAKU_GET_PATH) + 1:]
            return Reply(200, {"code": 0, "data": world.data.danmaku_list(key)})
    return Reply(404, {"code": 404, "msg": "not found"})
