#!/usr/bin/env python3
"""Read pixels of PNG images with Pillow.

Usage: png_pixels.py < requests.json
Reads a JSON array of {"png": base64 bytes, "points": [[x, y], ...]} and
prints a JSON array with, per image, {"format": ..., "size": [w, h],
"pixels": [[r, g, b, a], ...]}, one pixel per point, in RGBA.
"""
import base64
import io
import json
import sys

import system_python

try:
    from PIL import Image
except ImportError:
    system_python.rerun()
    raise


def probe(request):
    image = Image.open(io.BytesIO(base64.b64decode(request["png"])))
    image.load()
    rgba = image.convert("RGBA")
    return {"format": image.format, "size": list(image.size),
            "pixels": [list(rgba.getpixel(tuple(p))) for p in request["points"]]}


json.dump([probe(request) for request in json.load(sys.stdin)], sys.stdout)
