#!/usr/bin/env python3
"""A picture host that misbehaves on purpose, on loopback, for the tests of
whatever fetches and decodes pictures from outside.

Started as: hostilepictures.py --ready-file PATH. Once listening it writes
the port (decimal) to the ready file. The first folder of a path picks the
answer; the rest of the path only names the picture:

  /good/RRGGBB/WxH/...     a W x H PNG of that colour
  /huge/...                a PNG whose header says 30000 x 30000, in 67 bytes
  /bomb/...                a valid 8000 x 4000 PNG of about 125 KB (decodes
                           to 128 MB)
  /truncated/...           a 64 x 64 PNG cut off in its pixel data
  /text/...                an HTML page, not a picture
  /oversized/N/...         N bytes that start as a PNG, sent without a length
                           until the client hangs up
  /status/CODE/...         an empty answer with that HTTP status
  /cut/...                 announces 4096 bytes, sends 100 and closes
  /hang/...                reads the request and never answers

Two paths tell what happened (they are not counted themselves):
  /_count/PATH             how many requests asked for /PATH
  /_hanging                how many /hang requests are being held
"""

import argparse
import http.server
import random
import struct
import threading
import zlib

from scriptserver import LOOPBACK, Server, write_ready_file


def chunk(tag, payload):
    return struct.pack(">I", len(payload)) + tag + payload + struct.pack(">I", zlib.crc32(tag + payload))


def png(width, height, colour_type, idat):
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", idat) + chunk(b"IEND", b"")


def solid_png(width, height, rgb):
    rows = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))
    return png(width, height, 2, zlib.compress(rows))


def noisy_png(width, height):
    generator = random.Random(7)
    rows = b"".join(b"\x00" + bytes(generator.randrange(256) for _ in range(3 * width)) for _ in range(height))
    return png(width, height, 2, zlib.compress(rows))


def bomb_png(width=8000, height=4000):
    # Fed row by row: the 128 MB of pixels never exist here at once.
    packer = zlib.compressobj(9)
    row = b"\x00" + bytes(4 * width)
    idat = b"".join(packer.compress(row) for _ in range(height)) + packer.flush()
    return png(width, height, 6, idat)


class Pictures:
    def __init__(self):
        self.lock = threading.Lock()
        self.counts = {}
        self.hanging = 0
        self.bomb = None
        self.truncated = noisy_png(64, 64)
        self.truncated = self.truncated[:len(self.truncated) // 2]
        self.huge = png(30000, 30000, 6, zlib.compress(b"\x00" * 16))

    def bomb_bytes(self):
        with self.lock:
            if self.bomb is None:
                self.bomb = bomb_png()
            return self.bomb

    def count(self, path):
        with self.lock:
            self.counts[path] = self.counts.get(path, 0) + 1


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def answer(self, status, body=b"", content_type="image/png", length=None):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body) if length is None else length))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()
        self.close_connection = True

    def do_GET(self):
        pictures = self.server.pictures
        path = self.path.split("?", 1)[0]
        parts = path.strip("/").split("/")
        if parts[0] == "_count":
            with pictures.lock:
                counted = pictures.counts.get("/" + "/".join(parts[1:]), 0)
            return self.answer(200, str(counted).encode(), "text/plain")
        if parts[0] == "_hanging":
            with pictures.lock:
                held = pictures.hanging
            return self.answer(200, str(held).encode(), "text/plain")
        pictures.count(path)
        kind = parts[0]
        try:
            if kind == "good":
                rgb = tuple(int(parts[1][i:i + 2], 16) for i in (0, 2, 4))
                width, height = (int(n) for n in parts[2].split("x"))
                return self.answer(200, solid_png(width, height, rgb))
            if kind == "huge":
                return self.answer(200, pictures.huge)
            if kind == "bomb":
                return self.answer(200, pictures.bomb_bytes())
            if kind == "truncated":
                return self.answer(200, pictures.truncated)
            if kind == "text":
                return self.answer(200, b"<html><body>not a picture</body></html>", "text/html")
            if kind == "oversized":
                return self.send_unsized(int(parts[1]))
            if kind == "status":
                return self.answer(int(parts[1]), b"", "text/plain")
            if kind == "cut":
                return self.answer(200, b"\x89PNG" + bytes(96), length=4096)
            if kind == "hang":
                return self.hang()
        except (BrokenPipeError, ConnectionResetError):
            return None
        return self.answer(404, b"", "text/plain")

    def send_unsized(self, size):
        self.send_response(200)
        self.send_header("Content-Type", "image/png")
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        piece = b"\x89PNG\r\n\x1a\n" + bytes(65536 - 8)
        sent = 0
        while sent < size:
            part = piece[:min(len(piece), size - sent)]
            self.wfile.write(part)
            sent += len(part)

    def hang(self):
        pictures = self.server.pictures
        with pictures.lock:
            pictures.hanging += 1
        try:
            # Holds the connection until the client gives up.
            while self.connection.recv(1024):
                pass
        except OSError:
            pass
        with pictures.lock:
            pictures.hanging -= 1
        self.close_connection = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ready-file", required=True)
    arguments = parser.parse_args()
    server = Server((LOOPBACK, 0), Handler)
    server.pictures = Pictures()
    write_ready_file(arguments.ready_file, str(server.server_address[1]))
    server.serve_forever()


if __name__ == "__main__":
    main()
