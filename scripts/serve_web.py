#!/usr/bin/env python3
"""Serves a folder (build-web/) over HTTP, as any static web host would: the right types for
.wasm, .data and the manifest, and no cross-origin isolation headers (the game needs none).
usage: serve_web.py FOLDER [--host ADDRESS] [--port PORT]"""
import argparse
import functools
import http.server
import socket
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".data": "application/octet-stream",
        ".webmanifest": "application/manifest+json",
        ".js": "text/javascript",
        ".html": "text/html; charset=utf-8",
    }

    def end_headers(self):
        # Each visit asks again; the service worker keeps the copy for offline starts.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, fmt, *args):
        if self.server.quiet:
            return
        super().log_message(fmt, *args)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--quiet", action="store_true")
    args = parser.parse_args()
    handler = functools.partial(Handler, directory=args.folder)
    family = socket.AF_INET6 if ":" in args.host else socket.AF_INET
    http.server.ThreadingHTTPServer.address_family = family
    server = http.server.ThreadingHTTPServer((args.host, args.port), handler)
    server.quiet = args.quiet
    host = "[%s]" % args.host if family == socket.AF_INET6 else args.host
    print("Serving the browser build on http://%s:%d/ (Ctrl+C stops)" % (host, server.server_address[1]), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
