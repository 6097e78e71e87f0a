#!/usr/bin/env python3
"""Whole updates under Wine, each in a program folder of its own.

For every case: a program folder holds the old stand-in as QuorvexNative.exe,
Updater.exe and old copies of the other manifest files; a release package
signed with the test key is put on the fake release server; the old program
starts the update through the real launcher and closes at "ready"; the
updater installs, restarts and waits for the readiness line. A watcher closes
(and logs) the updater's message boxes. Each case checks the files on disk,
the log of the programs and the messages, and that the work folder is gone.
"""
import argparse
import base64
import hashlib
import json
import os
import shutil
import subprocess
import sys
import time
import zipfile

from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey

HERE = os.path.dirname(os.path.abspath(__file__))
KEY_FILE = os.path.join(HERE, "..", "..", "..", "..", "..", "tests", "fakerelease", "test_release_key.txt")
MANIFEST = ["QuorvexNative.exe", "logo_lumavo.png", "mpv/mpv.exe", "mpv/mpv/fonts.conf"]
LIMIT = 90  # seconds a case may take before it counts as hung


def win(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def test_key(public):
    keys = dict(l.split(" ", 1) for l in open(KEY_FILE).read().split("\n") if l and not l.startswith("#"))
    if keys["public"].strip() != public:
        sys.exit("this build's QV_RELEASE_KEY is not the test key: the test cannot sign for it")
    return Ed25519PrivateKey.from_private_bytes(bytes.fromhex(keys["private"].strip()))


class Run:
    def __init__(self, a):
        self.a = a
        self.key = test_key(a.release_key)
        self.context = a.context + "\n"
        ports = json.load(open(os.path.join(a.server, "ports.json")))
        self.base = "https://127.0.0.1:%d" % ports["good"]
        self.files = os.path.join(a.server, "files")
        shutil.rmtree(a.work, ignore_errors=True)
        os.makedirs(a.work)
        self.alerts = os.path.join(a.work, "alerts.log")
        self.watcher = None
        self.start_watcher()
        self.failures = []

    def start_watcher(self):
        """Starts the message-box watcher and waits until it watches. Under
        load Wine now and then never gets a process to its main: then the
        watcher is started again."""
        for _ in range(3):
            if self.watcher:
                self.close()
            open(self.alerts, "w").close()
            self.watcher = subprocess.Popen(["wine", self.a.watcher, win(self.alerts)],
                                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                            stderr=subprocess.DEVNULL)
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline:
                if "watching" in open(self.alerts, encoding="utf-8").read():
                    return
                time.sleep(0.1)
        sys.exit("the message-box watcher did not start")

    def alert_lines(self):
        return [l for l in open(self.alerts, encoding="utf-8").read().splitlines() if l != "watching"]

    def close(self):
        self.watcher.kill()
        self.watcher.wait()

    def package(self, name, entries):
        path = os.path.join(self.files, name)
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
            for entry, data in entries:
                z.writestr(entry, data)
        return path

    def new_files(self):
        new = open(self.a.new, "rb").read()
        return {"QuorvexNative.exe": new, "logo_lumavo.png": b"new logo",
                "mpv/mpv.exe": new, "mpv/mpv/fonts.conf": b"new fonts"}

    def old_files(self):
        old = open(self.a.old, "rb").read()
        return {"QuorvexNative.exe": old, "logo_lumavo.png": b"old logo",
                "mpv/mpv.exe": old, "mpv/mpv/fonts.conf": b"old fonts"}

    def attempt(self, name, entries=None, sha=None, signer=None, url_path=None, mode="", old_mode="",
                expect=None):
        print("== " + name, flush=True)
        began = time.monotonic()
        # The run's authority again: a wineserver that crashed since the
        # fixture added it comes back with the registry as last saved.
        subprocess.run(["wine", self.a.trust, "add", win(os.path.join(self.a.server, "ca.der"))],
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=LIMIT, check=True)
        entries = entries if entries is not None else list(self.new_files().items())
        pkg = self.package(name + ".zip", entries)
        digest = sha or hashlib.sha256(open(pkg, "rb").read()).hexdigest()
        version = self.a.new_version
        message = (self.context + version + "\n" + digest).encode()
        signature = base64.b64encode((signer or self.key).sign(message)).decode()
        url = self.base + (url_path or "/files/") + name + ".zip"

        folder = os.path.join(self.a.work, name)
        program = os.path.join(folder, "program")
        for f, data in self.old_files().items():
            os.makedirs(os.path.dirname(os.path.join(program, f)), exist_ok=True)
            open(os.path.join(program, f), "wb").write(data)
        shutil.copy(self.a.updater, os.path.join(program, "Updater.exe"))
        log = os.path.join(folder, "programs.log")
        open(log, "w").close()
        with open(self.alerts, "w") as f:
            f.write("watching\n")

        offer = {"version": version, "title": "t", "content": "c", "downlink": "", "must": 0,
                 "update_url": url, "sha256": digest, "signature": signature}
        env = dict(os.environ, QV_E2E_LOG=win(log), QV_E2E_OFFER=json.dumps(offer), QV_E2E_NEW_MODE=mode,
                   QV_E2E_OLD_MODE=old_mode)
        hung = False
        try:
            subprocess.run(["wine", os.path.join(program, "QuorvexNative.exe"), "--update"],
                           env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=LIMIT, check=False)
        except subprocess.TimeoutExpired:
            # Wine left the first program hanging before its main; the case
            # counts as failed and runs once more.
            hung = True
        want_files, want_log, want_alert = expect
        # The updater goes on after the old program closed: wait until what
        # the case expects has happened (or the case hangs).
        deadline = time.monotonic() + (0 if hung else LIMIT)
        while True:
            lines = open(log, encoding="utf-8").read().splitlines()
            alerts = self.alert_lines()
            work_left = [d for d in os.listdir(program) if d.startswith(".qv-update-")]
            done = (all(any(w in l for l in lines) for w in want_log) and
                    (want_alert is None or want_alert in alerts) and not work_left)
            if done or time.monotonic() > deadline:
                break
            time.sleep(0.1)
        problems = ["the old program never ended"] if hung else []
        for w in want_log:
            if not any(w in l for l in lines):
                problems.append("programs' log lacks %r" % w)
        if want_alert is None and alerts:
            problems.append("unexpected message %r" % alerts)
        if want_alert is not None and want_alert not in alerts:
            problems.append("message %r not shown (shown: %r)" % (want_alert, alerts))
        if work_left:
            problems.append("work folder left: %r" % work_left)
        for f, data in want_files.items():
            got = open(os.path.join(program, f), "rb").read()
            if got != data:
                problems.append("%s is not the expected file" % f)
        for p in problems:
            print("   FAIL " + p, flush=True)
        took = "%.1f s" % (time.monotonic() - began)
        if problems:
            print("   after " + took + ", log:\n     " + "\n     ".join(lines), flush=True)
        else:
            print("   ok (" + took + ")", flush=True)
        return not problems

    def case(self, name, **how):
        """A case that failed runs once more in a fresh folder: under load
        Wine now and then leaves a process hanging before its main. A fault
        of ours fails both times."""
        if self.attempt(name, **how):
            return
        print("   once more", flush=True)
        self.start_watcher()  # it may be the one that hangs
        if not self.attempt(name + "-again", **how):
            self.failures.append(name)


def main():
    ap = argparse.ArgumentParser()
    for opt in ("work", "updater", "old", "new", "watcher", "trust", "old-version", "new-version",
                "release-key", "context", "server"):
        ap.add_argument("--" + opt, required=True)
    a = ap.parse_args()
    run = Run(a)
    old, new = a.old_version, a.new_version
    try:
        started_old = "started %s ack=0" % old
        # The whole update, through two redirects.
        run.case("installs", url_path="/redirect/2/files/",
                 expect=(run.new_files(), [started_old, "status {\"stage\":\"ready\"}",
                                           "started %s ack=1" % new], None))
        run.case("program-only", entries=[("QuorvexNative.exe", run.new_files()["QuorvexNative.exe"])],
                 expect=(dict(run.old_files(), **{"QuorvexNative.exe": run.new_files()["QuorvexNative.exe"]}),
                         ["started %s ack=1" % new], None))
        rolled_back = "更新失败，已恢复旧版本：新版启动失败或版本号不匹配"
        for name, mode in (("never-ready", "silent"), ("other-version", "wrong"), ("hangs", "hang")):
            run.case(name, mode=mode,
                     expect=(run.old_files(), [started_old, "status {\"stage\":\"ready\"}",
                                               "started %s ack=1" % new, "started %s ack=0" % old],
                             "alert: " + rolled_back))
        # The program does not close at "ready": after 30 s the updater gives
        # up and installs nothing.
        run.case("program-stays", old_mode="stay",
                 expect=(run.old_files(), [started_old, "status {\"stage\":\"ready\"}"],
                         "alert: 主程序未正常退出，已取消更新。"))
        failing = (
            ("bad-hash", dict(sha=hashlib.sha256(b"another package").hexdigest()), "更新包校验失败，请重新下载"),
            ("bad-signature", dict(signer=Ed25519PrivateKey.generate()), "更新包签名无效，已停止更新"),
            ("wrong-manifest", dict(entries=list(run.new_files().items())[:3]), "更新包文件数不正确"),
        )
        for name, how, text in failing:
            run.case(name, expect=(run.old_files(),
                                   [started_old, 'status {"stage":"error","error":"%s"}' % text], None), **how)
    finally:
        # An updater still showing a message keeps the update lock: let the
        # watcher close it before the watcher itself ends.
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and any(
                d.startswith(".qv-update-")
                for case in os.listdir(a.work) if os.path.isdir(os.path.join(a.work, case, "program"))
                for d in os.listdir(os.path.join(a.work, case, "program"))):
            time.sleep(0.1)
        run.close()
    if run.failures:
        print("failed: " + ", ".join(run.failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
