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
import os
import sys

try:
    from PIL import Image
except ImportError:
    # Pillow comes as the Debian package python3-pil, installed for the
    # system's interpreter, which may not be the first python3 on the path.
    SYSTEM_PYTHON = "/usr/bin/python3"
    if os.path.realpath(sys.executable) != os.path.realpath(SYSTEM_PYTHON) and os.path.exists(SYSTEM_PYTHON):
        os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON] + sys.argv)
    raise


def probe(request):
    image = Image.open(io.BytesIO(base64.b64decode(request["png"])))
    image.load()
    rgba = image.convert("RGBA")
    return {"format": image.format, "size": list(image.size),
            "pixels": [list(rgba.getpixel(tuple(p))) for p in request["points"]]}


json.dump([probe(request) for request in json.load(sys.stdin)], sys.stdout)
