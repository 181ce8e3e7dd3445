#!/usr/bin/env python3
"""Serves a folder on 127.0.0.1 only, with the types a WebAssembly page needs.

    serve.py FOLDER [PORT]     (PORT 0 picks a free one; the address is printed)
"""
import functools
import http.server
import sys
import threading

TYPES = {".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream",
         ".html": "text/html; charset=utf-8", ".json": "application/json"}


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}

    def end_headers(self):
        # A fresh build must never be mixed with a cached older part.
        self.send_header("Cache-Control", "no-store")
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
