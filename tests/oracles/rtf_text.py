#!/usr/bin/env python3
"""Read an RTF document as an outside reader would: unrtf, then html.

Usage: rtf_text.py FOLDER < document.rtf
Converts the document with unrtf to HTML in FOLDER (where unrtf also writes
the pictures it finds), then prints its text: tags dropped, character
references decoded, white space collapsed to single blanks.
Exits 1 when unrtf fails.
"""
import html
import re
import subprocess
import sys

result = subprocess.run(["unrtf", "--html"], input=sys.stdin.buffer.read(), cwd=sys.argv[1],
                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
if result.returncode != 0:
    sys.stderr.write(result.stderr.decode("utf-8", "replace"))
    sys.exit(1)
page = result.stdout.decode("utf-8", "replace")
body = page[page.find("<body"):]
text = html.unescape(re.sub(r"<[^>]*>", " ", body))
print(" ".join(text.split()))
