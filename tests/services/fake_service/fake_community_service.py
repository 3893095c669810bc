#!/usr/bin/env python3
"""A stand-in for the community service, for tests.

Listens on 127.0.0.1 at an ephemeral port and prints "PORT <n>" on its first line.
With --tls-cert and --tls-key it speaks https instead (its control requests too).
It exits when its standard input closes (the test that started it ended) or after
--lifetime seconds, whichever comes first.

Control requests (never logged), all under /__fake/:
  POST /__fake/script   {"method": "POST", "path": "/api/auth/refresh", "replies": [reply, ...]}
                        appends scripted replies for that method and path (query ignored)
  GET  /__fake/log      the requests seen so far, oldest first
  POST /__fake/reset    forgets every script and the log
  POST /__fake/release  answers every request that a "hold" reply keeps open

A reply is an object:
  status      HTTP status (default 200)
  json        any JSON value, sent as the body with Content-Type application/json
  body        text sent as the body (UTF-8)
  body_b64    bytes sent as the body, base64
  body_size   with "fill" (a one-character text, default "a"): a generated body
  headers     extra response headers, {"Name": "value"}
  hold        true: send nothing until the client hangs up or /__fake/release
  delay_ms    wait before answering (at most 10 s)
  times       how many requests this reply answers (default 1); -1 answers all later ones
  presets     a generated catalog page, {"count": n, "first": k, "prefix": "p", "type": "preset",
              "updatedAt": "...", "status": "active", "advance": false}: the JSON body
              {"presets": [...]} with n rows whose slugs are prefix + k, prefix + k + 1, ...;
              "advance" moves "first" on by n after each use (a reply with "times" -1 then
              never repeats a slug)
  drop        true: close the connection without answering (the client sees no reply)
  no_length   true: send no Content-Length; the body ends when the connection closes
  short_by    declare this many bytes more in Content-Length than are sent, then close
A request with no scripted reply left gets 404 {"error": "no scripted reply"}.

Each log entry: method, path, query (raw text after "?", "" when none), headers
(list of [name, value] in the order received), body (UTF-8 text, invalid bytes
and NUL replaced), body_b64 (the exact bytes), time (seconds, monotonic clock).
"""

import argparse
import base64
import json
import os
import select
import socket
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

MAX_HOLD_SECONDS = 60.0
MAX_DELAY_SECONDS = 10.0


class State:
    def __init__(self):
        self.lock = threading.Lock()
        self.scripts = {}
        self.log = []
        self.release = threading.Event()

    def reset(self):
        with self.lock:
            self.scripts = {}
            self.log = []
            self.release.set()
            self.release = threading.Event()

    def next_reply(self, method, path):
        with self.lock:
            queue = self.scripts.get((method, path), [])
            while queue:
                reply = queue[0]
                times = reply.get("times", 1)
                if times == -1:
                    return reply
                if times > 0:
                    reply["times"] = times - 1
                    if reply["times"] == 0:
                        queue.pop(0)
                    return reply
                queue.pop(0)
            return None


STATE = State()


def generated_presets(reply):
    """The rows of a generated catalog page (see "presets" above)."""
    generator = reply["presets"]
    with STATE.lock:
        first = int(generator.get("first", 0))
        count = int(generator.get("count", 0))
        if generator.get("advance"):
            generator["first"] = first + count
    rows = []
    for index in range(first, first + count):
        rows.append({
            "slug": "%s%d" % (generator.get("prefix", "p"), index),
            "title": "%s %d" % (generator.get("title", "Preset"), index),
            "description": "",
            "author": generator.get("author", "Ann"),
            "type": generator.get("type", "preset"),
            "tags": generator.get("tags", []),
            "fileSize": 100 + index,
            "downloadCount": index,
            "createdAt": generator.get("createdAt", "2024-05-01T10:00:00Z"),
            "updatedAt": generator.get("updatedAt", "2024-05-01T10:00:00Z"),
            "status": generator.get("status", "active"),
        })
    return rows


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "FakeCommunityService/1"

    def log_message(self, fmt, *args):
        pass  # Quiet: tokens pass through here.

    def _read_body(self):
        length = int(self.headers.get("Content-Length", "0") or "0")
        return self.rfile.read(length) if length > 0 else b""

    def _send(self, status, body=b"", headers=None, content_type=None, length=None):
        self.send_response(status)
        if content_type:
            self.send_header("Content-Type", content_type)
        for name, value in (headers or {}).items():
            self.send_header(name, value)
        if length != -1:
            self.send_header("Content-Length", str(len(body) if length is None else length))
        self.send_header("Connection", "close")
        self.end_headers()
        if body:
            self.wfile.write(body)
        self.close_connection = True

    def _control(self, method, path, body):
        if method == "POST" and path == "/__fake/script":
            generator = json.loads(body.decode("utf-8"))
            replies = generator["replies"] if isinstance(generator["replies"], list) else [generator["replies"]]
            with STATE.lock:
                STATE.scripts.setdefault((generator["method"], generator["path"]), []).extend(replies)
            self._send(200, b"{}", content_type="application/json")
        elif method == "GET" and path == "/__fake/log":
            with STATE.lock:
                data = json.dumps(STATE.log).encode("utf-8")
            self._send(200, data, content_type="application/json")
        elif method == "POST" and path == "/__fake/reset":
            STATE.reset()
            self._send(200, b"{}", content_type="application/json")
        elif method == "POST" and path == "/__fake/release":
            with STATE.lock:
                STATE.release.set()
                STATE.release = threading.Event()
            self._send(200, b"{}", content_type="application/json")
        else:
            self._send(404, b'{"error": "unknown control request"}', content_type="application/json")

    def _hold(self):
        """Waits until the client hangs up or the test releases it. True when released."""
        with STATE.lock:
            release = STATE.release
        deadline = time.monotonic() + MAX_HOLD_SECONDS
        while time.monotonic() < deadline:
            if release.wait(0.05):
                return True
            readable, _, _ = select.select([self.connection], [], [], 0.05)
            if readable:
                try:
                    if self.connection.recv(1, socket.MSG_PEEK) == b"":
                        return False
                except OSError:
                    return False
        return False

    def _handle(self, method):
        raw_path = self.path
        path, _, query = raw_path.partition("?")
        body = self._read_body()

        if path.startswith("/__fake/"):
            self._control(method, path, body)
            return

        with STATE.lock:
            STATE.log.append({
                "method": method,
                "path": path,
                "query": query,
                "headers": [[name, value] for name, value in self.headers.items()],
                # NUL too is replaced: a JSON reader on the test side may stop at it.
                "body": body.decode("utf-8", errors="replace").replace("\x00", "\ufffd"),
                "body_b64": base64.b64encode(body).decode("ascii"),
                "time": time.monotonic(),
            })

        reply = STATE.next_reply(method, path)
        if reply is None:
            self._send(404, b'{"error": "no scripted reply"}', content_type="application/json")
            return

        if reply.get("hold") and not self._hold():
            self.close_connection = True
            return
        delay = min(float(reply.get("delay_ms", 0)) / 1000.0, MAX_DELAY_SECONDS)
        if delay > 0:
            time.sleep(delay)

        if reply.get("drop"):
            self.close_connection = True
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            return

        content_type = None
        if "presets" in reply:
            data = json.dumps({"presets": generated_presets(reply)}).encode("utf-8")
            content_type = "application/json"
        elif "json" in reply:
            data = json.dumps(reply["json"]).encode("utf-8")
            content_type = "application/json"
        elif "body_b64" in reply:
            data = base64.b64decode(reply["body_b64"])
        elif "body_size" in reply:
            data = (reply.get("fill", "a") * int(reply["body_size"])).encode("utf-8")
        else:
            data = reply.get("body", "").encode("utf-8")

        try:
            length = None
            if reply.get("no_length"):
                length = -1
            elif reply.get("short_by"):
                length = len(data) + int(reply["short_by"])
            self._send(int(reply.get("status", 200)), data, reply.get("headers"), content_type, length)
        except OSError:
            self.close_connection = True

    def do_GET(self):
        self._handle("GET")

    def do_POST(self):
        self._handle("POST")

    def do_PUT(self):
        self._handle("PUT")

    def do_DELETE(self):
        self._handle("DELETE")


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lifetime", type=float, default=900.0)
    parser.add_argument("--tls-cert")
    parser.add_argument("--tls-key")
    args = parser.parse_args()

    server = Server(("127.0.0.1", 0), Handler)
    if args.tls_cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.tls_cert, args.tls_key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)

    def exit_when_stdin_closes():
        try:
            while sys.stdin.buffer.read(4096):
                pass
        except OSError:
            pass
        os._exit(0)

    threading.Thread(target=exit_when_stdin_closes, daemon=True).start()
    threading.Timer(args.lifetime, lambda: os._exit(0)).start()
    server.serve_forever(poll_interval=0.1)


if __name__ == "__main__":
    main()
