#!/usr/bin/env python3
"""The words of an RTF document's text, as unrtf reads it.

Usage: rtf_words.py FILE.rtf
Runs `unrtf --html --nopict` (its HTML output keeps every Unicode character,
where its text output drops those outside Latin-1), takes the text of the
body and prints the JSON array of its words, split at any white space.
"""
import html.parser
import json
import subprocess
import sys


class BodyText(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.in_body = False
        self.parts = []

    def handle_starttag(self, tag, attrs):
        if tag == "body":
            self.in_body = True
        elif tag in ("br", "td", "tr", "p", "div") and self.in_body:
            self.parts.append(" ")

    def handle_data(self, data):
        if self.in_body:
            self.parts.append(data)


output = subprocess.run(["unrtf", "--html", "--nopict", sys.argv[1]],
                        check=True, capture_output=True).stdout.decode("utf-8")
reader = BodyText()
reader.feed(output)
json.dump("".join(reader.parts).split(), sys.stdout, ensure_ascii=False)
