#!/usr/bin/env python3
"""Serves the browser build on 127.0.0.1 only, as a production server should: the types a
WebAssembly page needs, the gzip copy of a file when the browser takes gzip, and cache headers
by name (versioned files for a year, everything else checked each time).

    serve.py FOLDER [PORT]     (PORT 0 picks a free one; the address is printed)
"""
import functools
import http.server
import os
import re
import sys
import threading

TYPES = {".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream",
         ".html": "text/html; charset=utf-8", ".json": "application/json",
         ".webmanifest": "application/manifest+json", ".png": "image/png"}
# busline.HASH.js/.wasm/.data never change under their name; the page, its worker and manifest do.
VERSIONED = re.compile(r"/busline\.[0-9a-f]{12}\.(js|wasm|data)$")


def cache_control(path):
    return "public, max-age=31536000, immutable" if VERSIONED.search(path) else "no-cache"


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            if not self.path.split("?")[0].endswith("/"):
                return super().send_head()  # its redirect to the folder
            path = os.path.join(path, "index.html")
        gz = path + ".gz"
        accepts = "gzip" in self.headers.get("Accept-Encoding", "")
        if not (accepts and os.path.isfile(gz) and os.path.isfile(path)):
            self.encoding = None
            return super().send_head()
        try:
            f = open(gz, "rb")
        except OSError:
            return super().send_head()
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(os.fstat(f.fileno()).st_size))
        self.encoding = "gzip"
        self.end_headers()
        return f

    def end_headers(self):
        self.send_header("Cache-Control", cache_control(self.path.split("?")[0]))
        self.send_header("Vary", "Accept-Encoding")
        super().end_headers()

    def log_message(self, *args):
        pass


def start(folder, port=0):
    """Starts serving `folder` in a background thread; returns the server (server_port is the port)."""
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), functools.partial(Handler, directory=folder))
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    srv = start(sys.argv[1], int(sys.argv[2]) if len(sys.argv) == 3 else 0)
    print(f"http://127.0.0.1:{srv.server_port}/", flush=True)
    try:
        threading.Event().wait()
    except KeyboardInterrupt:
        pass
