#!/usr/bin/env python3
"""Writes the browser build's page files into the build folder (scripts/web.sh calls it):
index.html from web/shell.html, the web app manifest, the icons (drawn here: a bull's head with
horns on the game's colours) and the service worker, whose cache is named after a hash of the
build's files so that a new build replaces the old one."""
import hashlib
import json
import math
import os
import struct
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GAME_FILES = ["stampedo.js", "stampedo.wasm", "stampedo.data"]


def png(path, size, pixel):
    rows = bytearray()
    for y in range(size):
        rows.append(0)
        for x in range(size):
            rows.extend(pixel((x + 0.5) / size, (y + 0.5) / size))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def icon(u, v):
    """The icon at (u, v) in 0..1, y down: a dark ground, an orange disc, a dark head, pale horns."""
    ground, disc, head, horn = (29, 20, 16), (224, 102, 47), (58, 36, 26), (243, 230, 216)
    x, y = u - 0.5, v - 0.5
    r = math.hypot(x, y)
    # Horns: two thick arcs rising from the head's sides.
    for side in (-1, 1):
        cx, cy = 0.5 + side * 0.08, 0.62
        d = math.hypot(u - cx, v - cy)
        on_arc = 0.2 < d < 0.27 and v < 0.58 and side * (u - 0.5) > 0.12
        if on_arc:
            return horn
    # The head: a rounded wedge narrowing to the muzzle.
    if 0.42 < v < 0.86:
        half = 0.17 - (v - 0.42) * 0.14
        if abs(x) < half:
            eye = abs(abs(x) - 0.075) < 0.025 and abs(v - 0.55) < 0.025
            nostril = abs(abs(x) - 0.04) < 0.015 and abs(v - 0.79) < 0.015
            return ground if eye or nostril else head
    return disc if r < 0.44 else ground


def main(out):
    with open(os.path.join(ROOT, "web", "shell.html"), encoding="utf-8") as f:
        page = f.read()
    with open(os.path.join(out, "index.html"), "w", encoding="utf-8") as f:
        f.write(page)
    for size in (192, 512):
        path = os.path.join(out, "icon-%d.png" % size)
        if not os.path.exists(path):
            png(path, size, icon)
    manifest = {
        "name": "Stampedo",
        "short_name": "Stampedo",
        "start_url": "./",
        "scope": "./",
        "display": "standalone",
        "orientation": "portrait",
        "background_color": "#1d1410",
        "theme_color": "#1d1410",
        "icons": [{"src": "icon-%d.png" % s, "sizes": "%dx%d" % (s, s), "type": "image/png", "purpose": "any"}
                  for s in (192, 512)],
    }
    with open(os.path.join(out, "manifest.webmanifest"), "w", encoding="utf-8") as f:
        json.dump(manifest, f, indent=2)
    files = ["./", "index.html", "manifest.webmanifest", "icon-192.png", "icon-512.png"] + GAME_FILES
    digest = hashlib.sha256()
    for name in GAME_FILES + ["index.html"]:
        with open(os.path.join(out, name), "rb") as f:
            digest.update(f.read())
    with open(os.path.join(ROOT, "web", "sw.js"), encoding="utf-8") as f:
        worker = f.read()
    worker = worker.replace("@CACHE@", "stampedo-" + digest.hexdigest()[:16]).replace("@FILES@", json.dumps(files))
    with open(os.path.join(out, "sw.js"), "w", encoding="utf-8") as f:
        f.write(worker)


if __name__ == "__main__":
    main(sys.argv[1])
