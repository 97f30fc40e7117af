#!/usr/bin/env python3
"""Read an HTML fragment with Python's html.parser and list its links.

Usage: html_links.py < html
Prints one line per <a> element: its id attribute, its text, and "bold" when
it stands inside a <b> element, else "plain"; each link inside an <li> is
preceded by the line "li". Exits 1 when an element is left open or closed
without being open.
"""
import sys
from html.parser import HTMLParser


class Links(HTMLParser):
    def __init__(self):
        super().__init__()
        self.open = []
        self.lines = []
        self.link = None

    def handle_starttag(self, tag, attrs):
        self.open.append(tag)
        if tag == "li":
            self.lines.append("li")
        if tag == "a":
            self.link = [dict(attrs).get("id", ""), ""]

    def handle_endtag(self, tag):
        if not self.open or self.open[-1] != tag:
            sys.exit("unbalanced </%s>" % tag)
        self.open.pop()
        if tag == "a":
            self.lines.append("%s|%s|%s" % (self.link[0], self.link[1], "bold" if "b" in self.open else "plain"))
            self.link = None

    def handle_data(self, data):
        if self.link is not None:
            self.link[1] += data


parser = Links()
parser.feed(sys.stdin.buffer.read().decode("utf-8"))
parser.close()
if parser.open:
    sys.exit("unclosed <%s>" % parser.open[-1])
sys.stdout.buffer.write(("\n".join(parser.lines) + "\n").encode("utf-8"))
