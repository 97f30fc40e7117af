#!/usr/bin/env python3
"""Read an HTML form fragment with Python's html.parser, as a browser would,
and print what submitting it sends.

Usage: html_form.py < html
Prints one "name=value" line per field submitted, in document order: text
and hidden inputs with their value, check boxes and radio buttons only when
checked, a select with its selected option (else its first), a text area
with its text. Then "text: ..." with the text outside the fields, blanks
collapsed. Exits 1 when a select, option or text area is left open.
"""
import sys
from html.parser import HTMLParser


class Form(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.fields = []
        self.text = []
        self.select = None
        self.option = None
        self.area = None

    def handle_starttag(self, tag, attrs):
        a = {k: ("" if v is None else v) for k, v in attrs}
        if tag == "input":
            kind = a.get("type", "text").lower()
            if kind in ("checkbox", "radio"):
                if "checked" in a:
                    self.fields.append((a.get("name", ""), a.get("value", "on")))
            else:
                self.fields.append((a.get("name", ""), a.get("value", "")))
        elif tag == "select":
            self.select = {"name": a.get("name", ""), "options": [], "selected": None}
        elif tag == "option" and self.select is not None:
            self.option = {"value": a.get("value"), "text": ""}
            if "selected" in a:
                self.select["selected"] = len(self.select["options"])
            self.select["options"].append(self.option)
        elif tag == "textarea":
            self.area = [a.get("name", ""), ""]

    def handle_endtag(self, tag):
        if tag == "option":
            self.option = None
        elif tag == "select" and self.select is not None:
            options = self.select["options"]
            pick = self.select["selected"] if self.select["selected"] is not None else 0
            if options:
                option = options[pick]
                value = option["value"] if option["value"] is not None else option["text"]
                self.fields.append((self.select["name"], value))
            self.select = None
        elif tag == "textarea" and self.area is not None:
            self.fields.append(tuple(self.area))
            self.area = None

    def handle_data(self, data):
        if self.area is not None:
            self.area[1] += data
        elif self.option is not None:
            self.option["text"] += data
        elif self.select is None:
            self.text.append(data)


form = Form()
form.feed(sys.stdin.read())
form.close()
if form.select is not None or form.area is not None:
    sys.exit("a select or text area is left open")
out = ["%s=%s" % field for field in form.fields]
out.append(("text: " + " ".join(" ".join(form.text).split())).rstrip())
sys.stdout.write("\n".join(out) + "\n")
