"""What the test servers' scripts share (their C++ side is scriptserver.h):
a threaded HTTP server on loopback, and the ready file that tells the test
where the server listens."""

import http.server
import os
import socketserver

LOOPBACK = "127.0.0.1"


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def write_ready_file(path, text):
    """Writes `text` (the ports) to the ready file at `path`: a temporary
    file renamed over the name, so that the test never reads it half
    written."""
    with open(path + ".tmp", "w") as ready:
        ready.write(text)
    os.rename(path + ".tmp", path)
