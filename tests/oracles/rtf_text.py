#!/usr/bin/env python3
"""Read the RTF documents of a content database as an outside reader would:
sqlite3, unrtf, then html.

Usage: rtf_text.py <kvapp.dat> FOLDER
Converts every document whose id ends in ".rtf" with unrtf to HTML in FOLDER
(where unrtf also writes the pictures it finds) and prints one line per
document: its id, a tab, its lang, a tab, and its text with tags dropped,
character references decoded and white space collapsed to single blanks.
Exits 1 when unrtf fails.
"""
import html
import re
import sqlite3
import subprocess
import sys

db = sqlite3.connect("file:%s?mode=ro" % sys.argv[1], uri=True)
for doc_id, lang, rtf in db.execute("SELECT id, lang, document FROM documents WHERE id LIKE '%.rtf' ORDER BY id, lang"):
    result = subprocess.run(["unrtf", "--html"], input=rtf, cwd=sys.argv[2],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if result.returncode != 0:
        sys.stderr.write("%s: %s" % (doc_id, result.stderr.decode("utf-8", "replace")))
        sys.exit(1)
    page = result.stdout.decode("utf-8", "replace")
    text = html.unescape(re.sub(r"<[^>]*>", " ", page[page.find("<body"):]))
    print("%s\t%s\t%s" % (doc_id, lang, " ".join(text.split())))
