#!/usr/bin/env python3
"""Facts about a PDF file, read with poppler's tools.

Usage: pdf_facts.py FILE.pdf
Prints JSON: {"pages": n, "page_size": [width, height] in points (first
page), "text": the text (pdftotext), "first_word_x": left edge in points of
the first word, "images": [[width, height], ...] of the pictures (pdfimages -list, soft
masks left out)}.
"""
import json
import re
import subprocess
import sys


def run(*command):
    return subprocess.run(command, check=True, capture_output=True).stdout.decode("utf-8", "replace")


path = sys.argv[1]
info = run("pdfinfo", path)
pages = int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1))
size = re.search(r"^Page size:\s+([\d.]+) x ([\d.]+) pts", info, re.M)
bbox = run("pdftotext", "-bbox", path, "-")
word = re.search(r'<word xMin="([\d.]+)"', bbox)
images = []
for line in run("pdfimages", "-list", path).splitlines()[2:]:
    fields = line.split()
    if fields[2] == "image":
        images.append([int(fields[3]), int(fields[4])])
json.dump({"pages": pages, "page_size": [float(size.group(1)), float(size.group(2))],
           "text": run("pdftotext", path, "-"),
           "first_word_x": float(word.group(1)) if word else None,
           "images": images}, sys.stdout)
