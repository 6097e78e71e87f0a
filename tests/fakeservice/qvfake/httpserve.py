"""Loopback HTTP/1.1 servers that can be taken down and brought back on the same port.

Every reply carries Content-Length so keep-alive clients (libcurl, WinHTTP)
never wait for a close. Open connections are tracked so that taking a server
down also cuts the ones a client keeps pooled.
"""

import http.server
import socket
import struct
import sys
import threading
import time
from http import HTTPStatus

_last_activity = [time.monotonic()]


def touch():
    """Marks the process as in use; the idle watchdog reads it."""
    _last_activity[0] = time.monotonic()


def idle_seconds():
    return time.monotonic() - _last_activity[0]


class TrackedServer(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 64

    def __init__(self, port, handler_class, owner, role, index=None):
        self.owner = owner  # the world (or the control plane)
        self.role = role  # "entry", "domain", "danmaku" or "control"
        self.index = index  # domain index, None otherwise
        self.connections = set()
        self.connections_lock = threading.Lock()
        self.down = False
        super().__init__(("127.0.0.1", port), handler_class)

    def handle_error(self, request, client_address):
        # A client that gives up on a slow or faulty reply is expected here.
        exc = sys.exc_info()[1]
        if isinstance(exc, (ConnectionError, TimeoutError)):
            return
        super().handle_error(request, client_address)

    def add_connection(self, sock):
        with self.connections_lock:
            self.connections.add(sock)

    def remove_connection(self, sock):
        with self.connections_lock:
            self.connections.discard(sock)

    def cut_connections(self):
        with self.connections_lock:
            conns = list(self.connections)
        for sock in conns:
            try:
                sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


class Listener:
    """One loopback port whose server can be stopped (connections refused) and restarted."""

    def __init__(self, handler_class, owner, role, index=None, port=0):
        self.handler_class = handler_class
        self.owner = owner
        self.role = role
        self.index = index
        self.lock = threading.Lock()
        self.server = None
        self.thread = None
        self._start(port)
        self.port = self.server.server_address[1]

    def _start(self, port):
        self.server = TrackedServer(port, self.handler_class, self.owner, self.role, self.index)
        self.thread = threading.Thread(target=self.server.serve_forever,
                                       kwargs={"poll_interval": 0.05}, daemon=True)
        self.thread.start()

    @property
    def url(self):
        return "http://127.0.0.1:%d" % self.port

    @property
    def is_up(self):
        with self.lock:
            return self.server is not None

    def take_down(self):
        with self.lock:
            server, self.server = self.server, None
        if server is None:
            return
        server.down = True
        server.shutdown()
        server.server_close()
        server.cut_connections()

    def bring_up(self):
        with self.lock:
            if self.server is not None:
                return
            # The port was ours a moment ago; a short retry covers TIME_WAIT races.
            for _ in range(50):
                try:
                    self._start(self.port)
                    return
                except OSError:
                    time.sleep(0.05)
            raise OSError("cannot listen again on port %d" % self.port)

    def close(self):
        self.take_down()


def close_all(listeners):
    """Takes several listeners down at once (each waits for its serve loop to notice)."""
    threads = [threading.Thread(target=lst.close) for lst in listeners]
    for t in threads:
        t.start()
    for t in threads:
        t.join()


class BaseHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "qvfake/1"
    sys_version = ""

    def setup(self):
        super().setup()
        # Headers and body go out in separate writes; without this Nagle's
        # algorithm holds the body back for a delayed ACK on every reply.
        self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.server.add_connection(self.connection)

    def finish(self):
        try:
            super().finish()
        finally:
            self.server.remove_connection(self.connection)

    def log_message(self, fmt, *args):  # quiet: the stats record every request
        pass

    def read_body(self):
        if "chunked" in (self.headers.get("Transfer-Encoding") or "").lower():
            chunks = []
            while True:
                line = self.rfile.readline(65537)
                size = int(line.split(b";", 1)[0].strip() or b"0", 16)
                if size == 0:
                    while self.rfile.readline(65537) not in (b"\r\n", b"\n", b""):
                        pass
                    break
                chunks.append(self.rfile.read(size))
                self.rfile.readline(65537)
            return b"".join(chunks)
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def send_bytes(self, status, body, content_type="application/json; charset=utf-8",
                   extra_headers=()):
        try:
            reason = HTTPStatus(status).phrase
        except ValueError:
            reason = "Status"
        self.send_response(status, reason)
        if content_type:
            self.send_header("Content-Type", content_type)
        for name, value in extra_headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        # Head and body leave in one write: in two, the client wakes up twice
        # for every reply.
        self._headers_buffer.append(b"\r\n")
        if self.command != "HEAD" and body:
            self._headers_buffer.append(body)
        self.flush_headers()

    def drop_connection(self, mode):
        """Ends the connection without a reply: "close" sends FIN, "reset" sends RST."""
        self.close_connection = True
        sock = self.connection
        if mode == "reset":
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        try:
            sock.close()
        except OSError:
            pass
