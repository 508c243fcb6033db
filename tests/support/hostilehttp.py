#!/usr/bin/env python3
"""An HTTP server that misbehaves in its replies on purpose, on loopback,
for the tests of the HTTP pools: headers and bodies that never end.

Started as: hostilehttp.py --ready-file PATH [--cert-file PEM --key-file
PEM]; with a certificate and its key it speaks TLS. Once listening it
writes its port and that of a plain-HTTP control port, which answers the
questions below, to the ready file (two decimals). The first folder of a path
picks the answer; GET and POST are answered alike (a POST body is read
first):

  /ok/...                  200 with the body "fine <path>", kept alive
  /drop-next/...           as /ok, and the next request on that connection
                           is read and dropped unanswered with the
                           connection, as a server does that closes an idle
                           connection just when a request comes
  /endless-headers/...     a status line, then header lines for ever, as
                           fast as the client takes them
  /slow-headers/...        a status line, then one header line every 50 ms
                           for ever
  /long-header/N/...       one header line of N bytes, then an empty body
  /many-headers/N/...      N short header lines, then the body "many"
  /endless-status/...      a status line that never ends
  /chunk-extensions/...    a chunked body whose chunks of one byte each
                           carry a 4000-byte extension, for ever
  /endless-body/...        200 without a length: a body that ends only when
                           the connection does, sent for ever, as fast as
                           the client takes it
  /endless-chunks/...      200 with a chunked body of 16 KiB chunks, for ever
  /read-then-drop/...      the request is read and the connection closed
                           without an answer, as by a server that fails
                           after it took the request
  /unasked/...             as /ok, and a moment later a second reply that
                           nobody asked for on the idle connection; the
                           path /unasked-sent is counted once it went out
  /raw/NAME?piece=N&close=1
                           the bytes of the file raw-NAME beside the ready
                           file, as they stand, N bytes a write (all at
                           once without N); then the connection is closed
                           with close=1, else kept for the next request

Three paths tell what happened (they are not counted themselves), on
either port:
  /_count/PATH             how many requests asked for /PATH
  /_streaming              how many endless answers are being sent now: one
                           stops when its client closes the connection
  /_connections            how many connections have been accepted
"""

import argparse
import http.server
import os
import socket
import ssl
import threading
import time

from scriptserver import LOOPBACK, Server, write_ready_file

FILLER = b"X-Filler-%d: " + b"f" * 100 + b"\r\n"
EXTENDED_CHUNK = b"1;" + b"e" * 4000 + b"\r\nx\r\n"
UNASKED = b"HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nbogus!"
BODY_PIECE = b"b" * 16384
BODY_CHUNK = b"4000\r\n" + BODY_PIECE + b"\r\n"
# The unasked reply comes once the client has surely read the asked one.
UNASKED_DELAY_SECONDS = 0.2


class State:
    def __init__(self):
        self.lock = threading.Lock()
        self.counts = {}
        self.streaming = 0
        self.connections = 0

    def count(self, path):
        with self.lock:
            self.counts[path] = self.counts.get(path, 0) + 1

    def add_streaming(self, delta):
        with self.lock:
            self.streaming += delta


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def setup(self):
        super().setup()
        if not self.server.control:
            with self.server.state.lock:
                self.server.state.connections += 1

    def answer(self, status, body, keep_alive=True, extra_headers=()):
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        for name, value in extra_headers:
            self.send_header(name, value)
        if not keep_alive:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0") or "0")
        if length > 0:
            self.rfile.read(length)
        self.do_GET()

    def do_GET(self):
        state = self.server.state
        path = self.path.split("?", 1)[0]
        parts = path.strip("/").split("/")
        if getattr(self, "drop_next", False):
            state.count(path)
            self.close_connection = True
            return None
        if parts[0] == "_count":
            with state.lock:
                counted = state.counts.get("/" + "/".join(parts[1:]), 0)
            return self.answer(200, str(counted).encode(), keep_alive=False)
        if parts[0] == "_connections":
            with state.lock:
                accepted = state.connections
            return self.answer(200, str(accepted).encode(), keep_alive=False)
        if parts[0] == "_streaming":
            with state.lock:
                streaming = state.streaming
            return self.answer(200, str(streaming).encode(), keep_alive=False)
        state.count(path)
        kind = parts[0]
        try:
            if kind == "ok":
                return self.answer(200, b"fine " + path.encode())
            if kind == "drop-next":
                self.drop_next = True
                return self.answer(200, b"fine " + path.encode())
            if kind == "read-then-drop":
                self.close_connection = True
                return None
            if kind == "unasked":
                self.answer(200, b"fine " + path.encode())
                time.sleep(UNASKED_DELAY_SECONDS)
                self.wfile.write(UNASKED)
                state.count("/unasked-sent")
                return None
            if kind == "raw":
                return self.raw(parts[1])
            if kind == "chunk-extensions":
                head = b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                return self.stream(head, lambda n: EXTENDED_CHUNK, 0)
            if kind == "endless-body":
                head = b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n"
                return self.stream(head, lambda n: BODY_PIECE, 0)
            if kind == "endless-chunks":
                head = b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                return self.stream(head, lambda n: BODY_CHUNK, 0)
            if kind == "endless-headers":
                return self.stream(b"HTTP/1.1 200 OK\r\n", lambda n: FILLER % n, 0)
            if kind == "slow-headers":
                return self.stream(b"HTTP/1.1 200 OK\r\n", lambda n: FILLER % n, 0.05)
            if kind == "endless-status":
                return self.stream(b"HTTP/1.1 200 ", lambda n: b"O" * 1024, 0)
            if kind == "long-header":
                value = "v" * max(0, int(parts[1]) - len("X-Long: ") - 2)
                return self.answer(200, b"", keep_alive=False, extra_headers=[("X-Long", value)])
            if kind == "many-headers":
                extra = [("X-Many-%d" % n, "m") for n in range(int(parts[1]))]
                return self.answer(200, b"many", keep_alive=False, extra_headers=extra)
        except (BrokenPipeError, ConnectionResetError):
            return None
        return self.answer(404, b"", keep_alive=False)

    def raw(self, name):
        query = dict(item.split("=", 1) for item in self.path.partition("?")[2].split("&") if "=" in item)
        file_name = "raw-" + "".join(c for c in name if c.isalnum() or c == "-")
        with open(os.path.join(self.server.folder, file_name), "rb") as source:
            data = source.read()
        piece = int(query.get("piece", "0")) or max(1, len(data))
        self.close_connection = query.get("close") == "1"
        self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        try:
            for at in range(0, len(data), piece):
                self.wfile.write(data[at:at + piece])
        except OSError:
            self.close_connection = True

    def stream(self, head, piece, pause_seconds):
        self.close_connection = True
        state = self.server.state
        state.add_streaming(1)
        try:
            self.wfile.write(head)
            sent = 0
            while True:
                self.wfile.write(piece(sent))
                sent += 1
                if pause_seconds:
                    self.wfile.flush()
                    time.sleep(pause_seconds)
        except OSError:
            pass
        finally:
            state.add_streaming(-1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ready-file", required=True)
    parser.add_argument("--cert-file")
    parser.add_argument("--key-file")
    arguments = parser.parse_args()
    state = State()
    server = Server((LOOPBACK, 0), Handler)
    server.state = state
    server.control = False
    server.folder = os.path.dirname(os.path.abspath(arguments.ready_file))
    control = Server((LOOPBACK, 0), Handler)
    control.state = state
    control.control = True
    threading.Thread(target=control.serve_forever, daemon=True).start()
    if arguments.cert_file:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(arguments.cert_file, arguments.key_file)
        # The handshake runs in the connection's own thread, at its first read.
        server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    write_ready_file(arguments.ready_file, "%d %d" % (server.server_address[1], control.server_address[1]))
    server.serve_forever()


if __name__ == "__main__":
    main()
