#!/usr/bin/env python3
"""The fake release server: HTTPS on loopback with a certificate authority
made per run (tlsca.py), serving release packages and redirects.

  release_server.py --state-dir DIR --daemon   start in the background
  release_server.py --state-dir DIR --stop     stop it

DIR receives ca.pem / ca.der (the run's authority), ports.json
({"good": p, "wronghost": p, "untrusted": p}: the same routes behind a
trusted certificate, one for another host name, and one from an untrusted
authority) and the folder files/, whose files are served.

Routes:
  GET /hello                  200 "hello"
  GET /files/NAME             the file DIR/files/NAME (Content-Length set)
  GET /chunked/NAME           the same without Content-Length
  GET /redirect/N/REST        302 to /redirect/N-1/REST, and /redirect/0/REST to /REST
  GET /status/CODE            that status with a short body
  GET /headonly/LENGTH        a 200 head announcing LENGTH bytes, then the connection closes
  GET /trickle/N/NAME         DIR/files/NAME with its length, its first N pieces of 10 bytes
                              each held back until GET /go/NAME lets it go on (a piece not
                              let go within GATE_WAIT seconds ends the connection)
  GET /go/NAME                lets one held piece of /trickle/.../NAME go
"""
import argparse
import http.server
import json
import os
import signal
import ssl
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tlsca  # noqa: E402

TRICKLE_PIECE = 10
# Long enough for any client that reads as data comes; a client that waits
# for more gets a cut body instead of a hang.
GATE_WAIT = 60.0
_gates = {}
_gates_lock = threading.Lock()


def gate(name):
    with _gates_lock:
        return _gates.setdefault(name, threading.Semaphore(0))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    files = ""

    def log_message(self, *args):
        pass

    def _send(self, code, body=b"", headers=()):
        self.send_response(code)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        parts = self.path.split("?")[0].strip("/").split("/")
        if parts == ["hello"]:
            return self._send(200, b"hello")
        if len(parts) >= 2 and parts[0] in ("files", "chunked"):
            path = os.path.join(self.files, *parts[1:])
            if not os.path.isfile(path):
                return self._send(404, b"no such file")
            data = open(path, "rb").read()
            if parts[0] == "files":
                return self._send(200, data, [("Content-Type", "application/zip")])
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(data)
            self.close_connection = True
            return None
        if len(parts) == 2 and parts[0] == "headonly" and parts[1].isdigit():
            self.send_response(200)
            self.send_header("Content-Length", parts[1])
            self.send_header("Connection", "close")
            self.end_headers()
            self.close_connection = True
            return None
        if len(parts) >= 3 and parts[0] == "trickle" and parts[1].isdigit():
            return self._trickle(int(parts[1]), "/".join(parts[2:]))
        if len(parts) >= 2 and parts[0] == "go":
            gate("/".join(parts[1:])).release()
            return self._send(200, b"go")
        if len(parts) >= 3 and parts[0] == "redirect" and parts[1].isdigit():
            n = int(parts[1])
            rest = "/".join(parts[2:])
            to = "/redirect/%d/%s" % (n - 1, rest) if n > 0 else "/" + rest
            return self._send(302, b"moved", [("Location", to)])
        if len(parts) == 2 and parts[0] == "status" and parts[1].isdigit():
            return self._send(int(parts[1]), b"status")
        return self._send(404, b"unknown route")


    def _trickle(self, pieces, name):
        path = os.path.join(self.files, name)
        if not os.path.isfile(path):
            return self._send(404, b"no such file")
        data = open(path, "rb").read()
        self.send_response(200)
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        at = 0
        for _ in range(pieces):
            self.wfile.write(data[at:at + TRICKLE_PIECE])
            self.wfile.flush()
            at += TRICKLE_PIECE
            if not gate(name).acquire(timeout=GATE_WAIT):
                return None
        self.wfile.write(data[at:])
        return None


def serve(state):
    """Starts the three servers on threads of their own and returns."""
    tlsca.make(state)
    files = os.path.join(state, "files")
    os.makedirs(files, exist_ok=True)
    Handler.files = files
    ports = {}
    servers = []
    for name in ("good", "wronghost", "untrusted"):
        httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(os.path.join(state, name + ".pem"), os.path.join(state, name + ".key"))
        httpd.socket = ctx.wrap_socket(httpd.socket, server_side=True)
        ports[name] = httpd.server_address[1]
        servers.append(httpd)
        threading.Thread(target=httpd.serve_forever, daemon=True).start()
    tmp = os.path.join(state, "ports.json.tmp")
    with open(tmp, "w") as f:
        json.dump(ports, f)
    os.replace(tmp, os.path.join(state, "ports.json"))
    with open(os.path.join(state, "pid"), "w") as f:
        f.write(str(os.getpid()))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--state-dir", required=True)
    ap.add_argument("--daemon", action="store_true")
    ap.add_argument("--stop", action="store_true")
    a = ap.parse_args()
    state = os.path.abspath(a.state_dir)
    if a.stop:
        try:
            os.kill(int(open(os.path.join(state, "pid")).read()), signal.SIGTERM)
        except (OSError, ValueError):
            pass
        return 0
    signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGTERM, signal.SIGINT])
    if a.daemon:
        os.makedirs(state, exist_ok=True)
        for stale in ("ports.json", "pid"):
            if os.path.exists(os.path.join(state, stale)):
                os.remove(os.path.join(state, stale))
        r, w = os.pipe()
        if os.fork() > 0:
            os.close(w)
            os.read(r, 1)  # the child writes once ports.json exists
            return 0
        os.close(r)
        os.setsid()
        devnull = os.open(os.devnull, os.O_RDWR)
        for fd in (0, 1, 2):
            os.dup2(devnull, fd)
        serve(state)
        os.write(w, b"1")
        os.close(w)
        signal.sigwait([signal.SIGTERM, signal.SIGINT])
        return 0
    serve(state)
    signal.sigwait([signal.SIGTERM, signal.SIGINT])
    return 0


if __name__ == "__main__":
    sys.exit(main())
