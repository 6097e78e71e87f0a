"""Checks the fake service with a client of its own, built from the wire protocol.

The client below seals and opens frames with its own code (not the fake's), so
a fault in the fake's framing shows up here rather than in the C++ tests.
"""

import base64
import hashlib
import hmac
import http.client
import json
import os
import socket
import subprocess
import sys
import tempfile
import time
import unittest
from urllib.parse import urlsplit

from cryptography.hazmat.primitives.asymmetric.x25519 import X25519PrivateKey, X25519PublicKey
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.serialization import Encoding, PublicFormat

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "fakeservice.py")
KEY = "quorvex-test-exchange-key-0000001"
HEADERS = {
    "User-Agent": "Lumavo PC App/1.0.6 (windows; amd64)",
    "X-Platform": "windows",
    "X-Device-Id": "0123456789abcdef0123456789abcdef",
    "X-Device-Name": "TESTBOX (Windows)",
    "X-App-Version": "1.0.6",
}


def http_call(base, method, path, body=None, headers=None, timeout=10):
    """One request on a fresh connection: (status, headers dict lower-case, body bytes)."""
    u = urlsplit(base)
    conn = http.client.HTTPConnection(u.hostname, u.port, timeout=timeout)
    try:
        conn.request(method, path, body=body, headers=headers or {})
        resp = conn.getresponse()
        data = resp.read()
        return resp.status, {k.lower(): v for k, v in resp.getheaders()}, data
    finally:
        conn.close()


def _is_fake(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return b"fakeservice" in f.read()
    except OSError:
        return False


class Control:
    def __init__(self, port):
        self.base = "http://127.0.0.1:%d" % port

    def call(self, method, path, obj=None):
        body = json.dumps(obj).encode() if obj is not None else None
        status, _, data = http_call(self.base, method, path, body,
                                    {"Content-Type": "application/json"})
        return status, json.loads(data)

    def new_world(self, **options):
        status, world = self.call("POST", "/__control/worlds", options)
        assert status == 201, world
        return world

    def switches(self, wid, obj):
        status, reply = self.call("POST", "/__control/worlds/%s/switches" % wid, obj)
        assert status == 200, reply
        return reply

    def stats(self, wid):
        return self.call("GET", "/__control/worlds/%s/stats" % wid)[1]


class Client:
    """An independent client: exchange, seal, open."""

    def __init__(self, domain, key=KEY):
        self.domain = domain
        self.key = key
        self.aes = None
        self.sid = None
        self.token = ""

    def exchange_body(self, timestamp=None, key=None):
        self.priv = X25519PrivateKey.generate()
        pub = self.priv.public_key().public_bytes(Encoding.Raw, PublicFormat.Raw)
        pub_text = base64.b64encode(pub).decode()
        ts = int(time.time()) if timestamp is None else timestamp
        mac = hmac.new((key or self.key).encode(), ("%s|%d" % (pub_text, ts)).encode(),
                       hashlib.sha256).digest()
        return {"client_public_key": pub_text, "signature": base64.b64encode(mac).decode(),
                "timestamp": ts}

    def exchange(self, **kw):
        body = self.exchange_body(**kw)
        status, _, data = http_call(self.domain, "POST", "/app/v1/exchange",
                                    json.dumps(body).encode(),
                                    dict(HEADERS, **{"Content-Type": "application/json"}))
        env = json.loads(data)
        if env.get("code") == 200:
            d = env["data"]
            server_pub = base64.b64decode(d["server_public_key"], validate=True)
            secret = self.priv.exchange(X25519PublicKey.from_public_bytes(server_pub))
            self.aes = AESGCM(secret)
            self.sid = d["session_id"].encode()
        return status, env

    def seal(self, plaintext, sid=None):
        sid = self.sid if sid is None else sid
        nonce = os.urandom(12)
        return b"NM\x01\x00" + bytes([len(sid)]) + sid + nonce + self.aes.encrypt(
            nonce, plaintext, None)

    def open(self, data):
        assert data[:3] == b"NM\x01", data[:40]
        n = data[4]
        sid = data[5:5 + n]
        plain = self.aes.decrypt(data[5 + n:17 + n], data[17 + n:], None)
        return sid, plain

    def call(self, method, path, query=None, body=None, extra_headers=None):
        """Sends like the client does; returns (status, envelope or None, reply session id)."""
        headers = dict(HEADERS, **{"Content-Type": "application/octet-stream",
                                   "Accept": "application/json"})
        if self.token:
            headers["Authorization"] = "Bearer " + self.token
        headers.update(extra_headers or {})
        url = "/app/v1" + path
        if method in ("GET", "DELETE", "HEAD"):
            headers["X-Qv-Method"] = method
            wire = "POST"
            plaintext = json.dumps(query or {}, separators=(",", ":")).encode()
        else:
            wire = method
            plaintext = json.dumps(body if body is not None else {}).encode()
        status, rh, data = http_call(self.domain, wire, url, self.seal(plaintext), headers)
        if "application/octet-stream" in rh.get("content-type", ""):
            sid, plain = self.open(data)
            return status, json.loads(plain), sid
        return status, (json.loads(data) if data.strip() else None), None


class WorldTestCase(unittest.TestCase):
    """Starts one fake service for the class; every test gets a fresh world of two domains."""

    @classmethod
    def setUpClass(cls):
        cls.state = tempfile.TemporaryDirectory()
        rc = subprocess.call([sys.executable, SCRIPT, "--daemon", "--state-dir", cls.state.name])
        assert rc == 0
        with open(os.path.join(cls.state.name, "port")) as f:
            cls.control = Control(int(f.read()))

    @classmethod
    def tearDownClass(cls):
        subprocess.call([sys.executable, SCRIPT, "--stop", "--state-dir", cls.state.name])
        cls.state.cleanup()

    def setUp(self):
        self.world = self.control.new_world(domains=2)
        self.wid = self.world["id"]
        self.client = Client(self.world["domains"][0])

    def tearDown(self):
        self.control.call("DELETE", "/__control/worlds/" + self.wid)

    def plain_get(self, base, path):
        status, _, data = http_call(base, "GET", path, headers=HEADERS)
        return status, json.loads(data)


class FakeServiceTest(WorldTestCase):
    # --- plain endpoints ---

    def test_entry_config_names_first_domain_and_danmaku(self):
        status, env = self.plain_get(self.world["entry"], "/app/v1/config")
        self.assertEqual(status, 200)
        self.assertEqual(env["code"], 200)
        self.assertEqual(env["data"]["domain"], self.world["domains"][0])
        self.assertEqual(env["data"]["danmaku"], {"get": self.world["danmaku_get"],
                                                  "add": self.world["danmaku_add"]})
        self.assertTrue(all(isinstance(c["id"], str) for c in env["data"]["categories"]))

    def test_config_and_version_switches(self):
        self.control.switches(self.wid, {"config_domain": 1, "version_domain": "http://x.test",
                                         "version": {"version": "1.0.7", "downlink": "bad"}})
        _, cfg = self.plain_get(self.world["entry"], "/app/v1/config")
        self.assertEqual(cfg["data"]["domain"], self.world["domains"][1])
        _, ver = self.plain_get(self.world["domains"][0], "/app/v1/version?platform=windows")
        self.assertEqual(ver["data"]["version"], "1.0.7")
        self.assertEqual(ver["data"]["domain"], "http://x.test")
        self.assertEqual(ver["data"]["downlink"], "bad")
        self.control.switches(self.wid, {"version_domain": None, "version": None})
        _, ver = self.plain_get(self.world["domains"][0], "/app/v1/version?platform=windows")
        self.assertNotIn("domain", ver["data"])
        self.assertEqual(ver["data"]["version"], "1.0.6")

    # --- exchange ---

    def test_exchange_accepts_good_signature_once(self):
        status, env = self.client.exchange()
        self.assertEqual((status, env["code"]), (200, 200))
        self.assertEqual(len(base64.b64decode(env["data"]["server_public_key"])), 32)
        stats = self.control.stats(self.wid)
        self.assertEqual(stats["exchanges"], 1)
        self.assertEqual(stats["sessions"], [env["data"]["session_id"]])

    def test_exchange_rejections(self):
        cases = [
            ("wrong key", {"key": "x" * 33}, "签名"),
            ("stale timestamp", {"timestamp": int(time.time()) - 3600}, "时间戳"),
        ]
        for name, kw, word in cases:
            with self.subTest(name):
                status, env = self.client.exchange(**kw)
                self.assertEqual(status, 403)
                self.assertEqual(env["code"], 403)
                self.assertIn(word, env["message"])
        self.assertEqual(self.control.stats(self.wid)["exchanges"], 0)

    def test_exchange_window_switch_off_accepts_old_timestamp(self):
        self.control.switches(self.wid, {"exchange_window": 0})
        status, env = self.client.exchange(timestamp=1000)
        self.assertEqual(env["code"], 200)

    def test_exchange_rule_rejects_and_overrides(self):
        self.control.switches(self.wid, {"exchange": [
            {"code": 500, "message": "维护中", "times": 1},
            {"server_public_key": base64.b64encode(b"k" * 31).decode(), "times": 1},
            {"session_id": "", "times": 1}]})
        _, env = self.client.exchange()
        self.assertEqual((env["code"], env["message"]), (500, "维护中"))
        _, _, data = http_call(self.world["domains"][0], "POST", "/app/v1/exchange",
                               json.dumps(self.client.exchange_body()).encode())
        self.assertEqual(len(base64.b64decode(json.loads(data)["data"]["server_public_key"])), 31)
        _, _, data = http_call(self.world["domains"][0], "POST", "/app/v1/exchange",
                               json.dumps(self.client.exchange_body()).encode())
        self.assertEqual(json.loads(data)["data"]["session_id"], "")
        status, env = self.client.exchange()
        self.assertEqual(env["code"], 200)

    # --- sealed calls ---

    def test_sealed_query_call_round_trip_and_record(self):
        self.client.exchange()
        self.client.token = "qv-test-token-1001"
        status, env, sid = self.client.call("GET", "/users/me", query={"x": "1"})
        self.assertEqual(status, 200)
        self.assertEqual(sid, self.client.sid)
        self.assertEqual(env["data"]["username"], "tester")
        self.assertNotIn("password", env["data"])
        last = self.control.stats(self.wid)["last"]["/app/v1/users/me"]
        self.assertEqual(last["method"], "GET")
        self.assertEqual(last["wire_method"], "POST")
        self.assertTrue(last["sealed"])
        self.assertEqual(last["session_id"], self.client.sid.decode())
        self.assertEqual(json.loads(last["plaintext"]), {"x": "1"})
        self.assertEqual(last["headers"]["X-Qv-Method"], "GET")
        self.assertEqual(last["headers"]["Authorization"], "Bearer qv-test-token-1001")
        self.assertEqual(last["domain"], 0)

    def test_protocol_refusals(self):
        self.client.exchange()
        good = self.client.seal(b"{}")
        tampered = good[:-1] + bytes([good[-1] ^ 1])
        unknown = self.client.seal(b"{}", sid=b"nosuchsession")
        cases = [
            ("plain body", b"{}", "application/json", "加密传输"),
            ("unknown session", unknown, "application/octet-stream", "会话"),
            ("tampered frame", tampered, "application/octet-stream", "解密"),
            ("short frame", b"NM\x01\x00\x01", "application/octet-stream", "解密"),
        ]
        for name, body, ctype, word in cases:
            with self.subTest(name):
                status, rh, data = http_call(self.world["domains"][0], "POST",
                                             "/app/v1/users/me", body,
                                             {"Content-Type": ctype, "X-Qv-Method": "GET"})
                self.assertEqual(status, 403)
                self.assertIn("application/json", rh["content-type"])
                self.assertIn(word, json.loads(data)["message"])

    def test_users_me_needs_token(self):
        self.client.exchange()
        status, env, _ = self.client.call("GET", "/users/me")
        self.assertEqual(status, 401)
        self.assertEqual(env["code"], 401)
        self.assertEqual(env["error"]["type"], "auth_required")

    def test_login_logout_cycle(self):
        self.client.exchange()
        status, env, _ = self.client.call("POST", "/users/login",
                                          body={"username": "tester", "password": "nope"})
        self.assertEqual(env["code"], 400)
        status, env, _ = self.client.call("POST", "/users/login",
                                          body={"username": "tester@example.com",
                                                "password": "secret123"})
        self.assertEqual(env["code"], 200)
        self.assertEqual(env["data"]["user_id"], 1001)
        self.client.token = env["data"]["token"]
        self.assertEqual(self.client.call("GET", "/users/me")[1]["code"], 200)
        self.assertEqual(self.client.call("POST", "/users/logout")[1]["code"], 200)
        self.assertEqual(self.client.call("GET", "/users/me")[0], 401)

    def test_profile_edit_and_password_change(self):
        self.client.exchange()
        self.client.token = "qv-test-token-1001"
        env = self.client.call("PUT", "/users/me", body={"nickname": "新名字", "email": "",
                                                          "qq": "", "avatar": ""})[1]
        self.assertEqual(env["data"]["nickname"], "新名字")
        cases = [("wrong old", {"old_password": "x", "new_password": "abcdef"}, 400),
                 ("too short", {"old_password": "secret123", "new_password": "abc"}, 400),
                 ("good", {"old_password": "secret123", "new_password": "abcdef"}, 200)]
        for name, body, code in cases:
            with self.subTest(name):
                env = self.client.call("PUT", "/users/me/change-password", body=body)[1]
                self.assertEqual(env["code"], code)
        self.client.token = ""
        env = self.client.call("POST", "/users/login",
                               body={"username": "tester", "password": "abcdef"})[1]
        self.assertEqual(env["code"], 200)

    def test_body_method_keeps_query_in_address(self):
        self.client.exchange()
        headers = {"Content-Type": "application/octet-stream", "Authorization":
                   "Bearer qv-test-token-1001"}
        status, _, _ = http_call(self.world["domains"][0], "POST",
                                 "/app/v1/watch-time/update?episode=2&vod_id=101",
                                 self.client.seal(b'{"position":30}'), headers)
        self.assertEqual(status, 200)
        last = self.control.stats(self.wid)["last"]["/app/v1/watch-time/update"]
        self.assertEqual((last["method"], last["query"]), ("POST", "episode=2&vod_id=101"))
        self.assertEqual(last["args"], {"episode": "2", "vod_id": "101"})
        self.assertIn(["Authorization", "Bearer qv-test-token-1001"], last["header_list"])
        self.client.token = "qv-test-token-1001"
        env = self.client.call("GET", "/watch-time", query={"vod_id": "101", "episode": "2"})[1]
        self.assertEqual(env["data"]["position"], 30)

    def test_register_uses_email_code(self):
        self.client.exchange()
        form = {"username": "newbie01", "email": "n@example.com", "password": "abcdef",
                "code": "000000", "register_source": "windows"}
        self.assertEqual(self.client.call("POST", "/users/register", body=form)[1]["code"], 400)
        form["code"] = "123456"
        env = self.client.call("POST", "/users/register", body=form)[1]
        self.assertEqual(env["code"], 200)
        self.assertTrue(env["data"]["token"])
        check = self.client.call("GET", "/users/check-username", query={"username": "newbie01"})
        self.assertFalse(check[1]["data"]["available"])

    def test_catalogue_pages(self):
        self.client.exchange()
        home = self.client.call("GET", "/home")[1]["data"]
        self.assertTrue(home["carousel_items"] and home["home_modules"][0]["vods"])
        detail = self.client.call("GET", "/movie/102")[1]["data"]["vod_info"]
        self.assertEqual(detail["play_urls"][0]["episodes"][0]["num"], 1)
        pid = detail["play_urls"][0]["episodes"][0]["pid"]
        play = self.client.call("GET", "/play/%d" % pid, query={"vid": "102", "q": "1080"})[1]
        self.assertTrue(play["data"]["quality_urls"][play["data"]["current_quality"]]["url"])
        found = self.client.call("GET", "/search/%E6%98%9F%E6%B2%B3", query={"limit": "20"})[1]
        self.assertEqual([r["id"] for r in found["data"]["results"]], [101])
        films = self.client.call("GET", "/filter", query={"classify": "1", "limit": "24"})[1]
        self.assertEqual(films["data"]["total"], 11)
        self.assertEqual(self.client.call("GET", "/movie/999")[1]["code"], 404)

    # --- switches ---

    def test_reply_rule_limited_by_times_and_counted(self):
        self.client.exchange()
        self.control.switches(self.wid, {"reply": {"status": 503, "times": 2,
                                                   "path": "/app/v1/home"}})
        got = [self.client.call("GET", "/home")[0] for _ in range(3)]
        self.assertEqual(got, [503, 503, 200])
        stats = self.control.stats(self.wid)
        self.assertEqual(stats["by_route"]["GET /app/v1/home"], 3)
        self.assertEqual([e["faults"] for e in stats["log"] if e["path"] == "/app/v1/home"],
                         [["reply"], ["reply"], []])

    def test_reply_body_kinds(self):
        self.client.exchange()
        cases = [
            ("html", {"status": 200, "raw": True}, 200, "text/html", b"<!DOCTYPE html>"),
            ("empty", {"status": 204, "empty": True}, 204, "application/json", b""),
            ("redirect", None, 301, "text/html", b"<html>"),
        ]
        for name, rule, status, ctype, start in cases:
            with self.subTest(name):
                if rule is None:
                    self.control.switches(self.wid, {"redirect": {"status": 301, "times": 1}})
                else:
                    self.control.switches(self.wid, {"reply": dict(rule, times=1)})
                got, rh, data = http_call(self.world["domains"][0], "POST", "/app/v1/home",
                                          self.client.seal(b"{}"),
                                          {"Content-Type": "application/octet-stream",
                                           "X-Qv-Method": "GET"})
                self.assertEqual(got, status)
                self.assertIn(ctype, rh.get("content-type", ""))
                self.assertTrue(data.startswith(start), data[:60])
                if name == "redirect":
                    self.assertIn("location", rh)

    def test_sealed_reply_faults(self):
        self.client.exchange()
        self.control.switches(self.wid, {"wrong_session": {"times": 1}})
        sid = self.client.call("GET", "/home")[2]
        self.assertNotEqual(sid, self.client.sid)
        self.control.switches(self.wid, {"tamper": {"times": 1}})
        with self.assertRaises(Exception):
            self.client.call("GET", "/home")
        self.assertEqual(self.client.call("GET", "/home")[0], 200)

    def test_forget_sessions(self):
        self.client.exchange()
        self.control.switches(self.wid, {"forget_sessions": True})
        status, env, _ = self.client.call("GET", "/home")
        self.assertEqual(status, 403)
        self.assertIn("会话", env["message"])

    def test_drop_connection(self):
        self.client.exchange()
        for mode in ("close", "reset"):
            with self.subTest(mode):
                self.control.switches(self.wid, {"drop": {"mode": mode, "times": 1}})
                with self.assertRaises((http.client.RemoteDisconnected, ConnectionError)):
                    self.client.call("GET", "/home")
                self.assertEqual(self.client.call("GET", "/home")[0], 200)

    def test_domain_down_refuses_and_comes_back(self):
        self.client.exchange()
        self.control.switches(self.wid, {"down": [0]})
        with self.assertRaises(ConnectionRefusedError):
            socket.create_connection(("127.0.0.1", urlsplit(self.world["domains"][0]).port), 2)
        self.assertEqual(self.plain_get(self.world["domains"][1], "/app/v1/version")[0], 200)
        self.control.switches(self.wid, {"down": None})
        self.assertEqual(self.client.call("GET", "/home")[0], 200)

    def test_fixture_replaces_endpoint_reply(self):
        self.client.exchange()
        self.control.switches(self.wid, {"fixtures": [
            {"path": "/app/v1/home", "data": {"carousel_items": []}, "times": 1},
            {"path": "/app/v1/about", "envelope": {"code": 200, "message": "ok",
                                                   "data": {"name": "关于"}}}]})
        self.assertEqual(self.client.call("GET", "/home")[1]["data"], {"carousel_items": []})
        self.assertIn("home_modules", self.client.call("GET", "/home")[1]["data"])
        self.assertEqual(self.client.call("GET", "/about")[1]["data"], {"name": "关于"})

    def test_worlds_are_isolated(self):
        other = self.control.new_world()
        try:
            self.client.exchange()
            second = Client(other["domains"][0])
            second.aes, second.sid = self.client.aes, self.client.sid
            status, env, _ = second.call("GET", "/home")
            self.assertEqual(status, 403)
            self.assertIn("会话", env["message"])
            self.assertEqual(self.control.stats(other["id"])["exchanges"], 0)
        finally:
            self.control.call("DELETE", "/__control/worlds/" + other["id"])

    def test_a_fixed_entry_port_leaves_the_ports_after_it_to_other_worlds(self):
        # Worktrees' entry ports lie two apart: a world's domains and danmaku server on the
        # ports right after its entry took the next worktree's entry port.
        probe = socket.socket()
        probe.bind(("127.0.0.1", 0))
        entry = probe.getsockname()[1]
        probe.close()
        fixed = self.control.new_world(entry_port=entry, domains=1)
        try:
            self.assertEqual(urlsplit(fixed["entry"]).port, entry)
            others = [urlsplit(u).port for u in fixed["domains"] + [fixed["danmaku_get"]]]
            self.assertNotIn(entry + 1, others)
            self.assertNotIn(entry + 2, others)
        finally:
            self.control.call("DELETE", "/__control/worlds/" + fixed["id"])

    def test_reset_clears_switches_stats_and_sessions(self):
        self.client.exchange()
        self.control.switches(self.wid, {"reply": {"status": 500}})
        self.control.call("POST", "/__control/worlds/%s/reset" % self.wid)
        stats = self.control.stats(self.wid)
        self.assertEqual((stats["requests"], stats["sessions"]), (0, []))
        self.client.exchange()
        self.assertEqual(self.client.call("GET", "/home")[0], 200)

    def test_bad_switch_is_refused(self):
        status, reply = self.control.call("POST", "/__control/worlds/%s/switches" % self.wid,
                                          {"no_such_switch": 1})
        self.assertEqual(status, 400)
        self.assertIn("no_such_switch", reply["error"])

    # --- danmaku ---

    def test_danmaku_list_and_send(self):
        base = self.world["danmaku_get"]
        status, env = self.plain_get(base, urlsplit(base).path + "/101.1")
        self.assertEqual((status, env["code"]), (200, 0))
        self.assertEqual(len(env["data"]), 3)
        add = urlsplit(self.world["danmaku_add"]).path
        msg = {"color": "#FFFFFF", "content": "新弹幕", "episode": 2, "time": 7, "type": 0,
               "user_id": 0, "username": "游客", "video_id": 101}
        _, _, data = http_call(base, "POST", add, json.dumps(msg).encode(),
                               {"Content-Type": "application/json"})
        self.assertEqual(json.loads(data)["code"], 0)
        _, env = self.plain_get(base, urlsplit(base).path + "/101.2")
        self.assertEqual(env["data"][0]["text"], "新弹幕")

    def test_danmaku_oversize(self):
        self.control.switches(self.wid, {"oversize": {"server": "danmaku", "bytes": 17 << 20,
                                                      "times": 1}})
        base = self.world["danmaku_get"]
        _, _, data = http_call(base, "GET", urlsplit(base).path + "/101.1")
        self.assertGreaterEqual(len(data), 17 << 20)
        json.loads(data)

    def test_held_reply_waits_for_a_switch_change(self):
        import threading
        self.control.switches(self.wid, {"delay": {"hold": True, "server": "danmaku"}})
        base = self.world["danmaku_get"]
        path = urlsplit(base).path + "/101.1"
        got = []
        t = threading.Thread(target=lambda: got.append(self.plain_get(base, path)[0]))
        t.start()
        wait = "/__control/worlds/%s/wait" % self.wid
        # The request is logged as it arrives, before the hold.
        self.assertEqual(self.control.call("POST", wait, {"path": path}),
                         (200, {"ok": True, "count": 1}))
        self.assertEqual(got, [])  # arrived, and still held
        self.assertEqual(self.control.call("POST", wait, {"path": path, "count": 2, "ms": 0}),
                         (200, {"ok": False, "count": 1}))
        self.control.switches(self.wid, {"delay": None})
        t.join(10)
        self.assertEqual(got, [200])


class CommandLineTest(unittest.TestCase):
    def test_daemon_start_and_stop(self):
        with tempfile.TemporaryDirectory() as d:
            self.assertEqual(subprocess.call([sys.executable, SCRIPT, "--daemon",
                                              "--state-dir", d]), 0)
            with open(os.path.join(d, "pid")) as f:
                pid = int(f.read())
            with open(os.path.join(d, "port")) as f:
                status, _ = Control(int(f.read())).call("GET", "/__control/health")
            self.assertEqual(status, 200)
            self.assertEqual(subprocess.call([sys.executable, SCRIPT, "--stop",
                                              "--state-dir", d]), 0)
            self.assertFalse(os.path.exists(os.path.join(d, "port")))
            self.assertFalse(os.path.exists("/proc/%d" % pid) and _is_fake(pid))
            # Stopping again, with nothing running, still succeeds.
            self.assertEqual(subprocess.call([sys.executable, SCRIPT, "--stop",
                                              "--state-dir", d]), 0)


class SessionCipherTest(unittest.TestCase):
    """The fake keeps one keyed cipher per session; its frames must be plain AES-GCM."""

    def test_frames_match_aesgcm_both_ways(self):
        sys.path.insert(0, HERE)
        from qvfake import frame
        key = os.urandom(32)
        sid = b"0123456789abcdef0123456789abcdef"
        cipher = frame.session_cipher(key)
        self.assertIs(frame.session_cipher(cipher), cipher)
        reference = AESGCM(key)
        for name, plain in [("empty", b""), ("one byte", b"{"), ("a reply", b'{"a":1}' * 300)]:
            with self.subTest(name):
                sealed = frame.seal_frame(sid, cipher, plain)
                nonce, body = sealed[5 + len(sid):17 + len(sid)], sealed[17 + len(sid):]
                self.assertEqual(reference.decrypt(nonce, body, None), plain)
                ours = frame.seal_frame(sid, key, plain)
                self.assertEqual(frame.open_frame(ours, cipher), (sid, plain))
                for at in (len(sealed) - 1, 17 + len(sid)):  # tag, then ciphertext or tag
                    bad = bytearray(sealed)
                    bad[at] ^= 1
                    with self.assertRaises(frame.FrameError) as caught:
                        frame.open_frame(bytes(bad), cipher)
                    self.assertEqual(caught.exception.kind, "decrypt")
                # A refused frame leaves the cipher usable.
                self.assertEqual(frame.open_frame(sealed, cipher), (sid, plain))


if __name__ == "__main__":
    unittest.main()
