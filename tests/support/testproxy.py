#!/usr/bin/env python3
"""An HTTP proxy on loopback for the tests, the only one that knows some
host names (as a company proxy knows the hosts its clients cannot look up).

Started as: testproxy.py --ready-file PATH --map NAME=ADDRESS [--map ...].
Once listening it writes its port and that of a plain-HTTP control port to
the ready file (two decimals). It takes proxied requests, whose target is
an absolute address ("GET http://NAME:PORT/path HTTP/1.1"), and tunnels
("CONNECT NAME:PORT"); a name it was not given is refused with 502. A
proxied request goes to the server with "Connection: close", and the
server's reply comes back as it was sent.

The control port answers /_count/METHOD: how many requests of that method
the proxy took (CONNECT for tunnels, GET or POST for proxied requests), and
/_count/refused: how many it refused.
"""

import argparse
import http.server
import select
import socket
import threading
import urllib.parse

from scriptserver import LOOPBACK, Server, write_ready_file

# Hop-by-hop headers stay between the client and the proxy.
HOP_HEADERS = {"connection", "keep-alive", "proxy-connection", "proxy-authorization", "te", "trailer",
               "transfer-encoding", "upgrade"}
RELAY_BYTES = 65536
CONNECT_TIMEOUT_SECONDS = 10


class State:
    def __init__(self, names):
        self.lock = threading.Lock()
        self.names = names
        self.counts = {}

    def count(self, what):
        with self.lock:
            self.counts[what] = self.counts.get(what, 0) + 1

    def number(self, what):
        with self.lock:
            return self.counts.get(what, 0)


class ProxyHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def refuse(self):
        self.server.state.count("refused")
        self.send_response(502)
        self.send_header("Content-Length", "0")
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True

    def upstream(self, host, port):
        address = self.server.state.names.get((host or "").lower())
        if address is None or not port:
            return None
        try:
            return socket.create_connection((address, port), timeout=CONNECT_TIMEOUT_SECONDS)
        except OSError:
            return None

    def relay(self, server_socket):
        """Passes bytes both ways until either side closes."""
        client = self.connection
        server_socket.settimeout(None)
        sockets = [client, server_socket]
        try:
            while True:
                readable, _, _ = select.select(sockets, [], [])
                for source in readable:
                    data = source.recv(RELAY_BYTES)
                    if not data:
                        return
                    (server_socket if source is client else client).sendall(data)
        except OSError:
            pass
        finally:
            server_socket.close()

    def do_CONNECT(self):
        host, _, port = self.path.rpartition(":")
        server_socket = self.upstream(host.strip("[]"), int(port) if port.isdigit() else 0)
        if server_socket is None:
            return self.refuse()
        self.server.state.count("CONNECT")
        self.wfile.write(b"HTTP/1.1 200 Connection established\r\n\r\n")
        self.wfile.flush()
        self.close_connection = True
        self.relay(server_socket)

    def forward(self):
        target = urllib.parse.urlsplit(self.path)
        if target.scheme != "http":
            return self.refuse()
        server_socket = self.upstream(target.hostname, target.port or 80)
        if server_socket is None:
            return self.refuse()
        self.server.state.count(self.command)
        length = int(self.headers.get("Content-Length", "0") or "0")
        body = self.rfile.read(length) if length > 0 else b""
        resource = (target.path or "/") + ("?" + target.query if target.query else "")
        head = ["%s %s HTTP/1.1" % (self.command, resource)]
        head += ["%s: %s" % (name, value) for name, value in self.headers.items()
                 if name.lower() not in HOP_HEADERS]
        head.append("Connection: close")
        server_socket.sendall(("\r\n".join(head) + "\r\n\r\n").encode("latin-1") + body)
        self.close_connection = True
        # The reply ends when the server closes, as asked.
        try:
            while True:
                data = server_socket.recv(RELAY_BYTES)
                if not data:
                    break
                self.wfile.write(data)
        except OSError:
            pass
        finally:
            server_socket.close()

    do_GET = forward
    do_POST = forward


class ControlHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def do_GET(self):
        parts = self.path.strip("/").split("/")
        body = b""
        status = 404
        if len(parts) == 2 and parts[0] == "_count":
            status = 200
            body = str(self.server.state.number(parts[1])).encode()
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)
        self.close_connection = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ready-file", required=True)
    parser.add_argument("--map", action="append", default=[], help="NAME=ADDRESS")
    arguments = parser.parse_args()
    names = {}
    for item in arguments.map:
        name, _, address = item.partition("=")
        names[name.lower()] = address
    state = State(names)
    proxy = Server((LOOPBACK, 0), ProxyHandler)
    proxy.state = state
    control = Server((LOOPBACK, 0), ControlHandler)
    control.state = state
    threading.Thread(target=control.serve_forever, daemon=True).start()
    write_ready_file(arguments.ready_file, "%d %d" % (proxy.server_address[1], control.server_address[1]))
    proxy.serve_forever()


if __name__ == "__main__":
    main()
