#!/usr/bin/env python3
"""Read an HTML form fragment with Python's html.parser, as a browser would,
and print what submitting it sends.

Usage: html_form.py < html
Prints one "name=value" line per field submitted, in document order: text
and hidden inputs with their value, check boxes and radio buttons only when
checked, a select with its selected option (else its first), a text area
with its text. Then "text: ..." with the text outside the fields, blanks
collapsed. Exits 1 when a select, option, text area or link is left open.
The reading is html_page.py's.
"""
import sys

from html_page import read

page = read(sys.stdin.buffer.read().decode("utf-8"))
out = [line[len("field: "):] for line in page.lines if line.startswith("field: ")]
out.append(("text: " + " ".join(" ".join(page.text).split())).rstrip())
sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))
