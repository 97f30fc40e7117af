#!/usr/bin/env python3
"""Read the answers a user database keeps for the next start, as an outside
program would: the settings table with Python's sqlite3, the session data
and the list of questions left out with configparser.

Usage: session_read.py USER_DB
Prints one line per question of the saved session data:
  NAME=answered VALUE   the question has an answer
  NAME=skipped          it was skipped
  NAME=left out         the user left it out (the ignore list names it)
  NAME=open             none of these
Prints nothing when the database keeps no session data yet.
"""
import configparser
import sqlite3
import sys
import urllib.parse


def setting(db, key):
    row = db.execute("SELECT setting FROM settings WHERE id = ?", (key,)).fetchone()
    return row[0] if row and row[0] is not None else ""


def ini(text):
    parser = configparser.RawConfigParser(delimiters=("=",), strict=False, comment_prefixes=(),
                                          interpolation=None)
    parser.optionxform = str
    parser.read_string(text)
    return parser


# The program may be writing at that moment: wait for its lock as any reader would.
db = sqlite3.connect("file:%s?mode=ro" % urllib.parse.quote(sys.argv[1]), uri=True, timeout=10)
answers = ini(setting(db, "session.restore.data"))
left_out = ini(setting(db, "session.restore.ignored"))
for name in answers.sections():
    if left_out.has_section(name):
        state = "left out"
    elif answers.has_option(name, "value"):
        state = "answered " + answers.get(name, "value")
    elif answers.get(name, "skipped", fallback="0") == "1":
        state = "skipped"
    else:
        state = "open"
    sys.stdout.buffer.write(("%s=%s\n" % (name, state)).encode("utf-8"))
