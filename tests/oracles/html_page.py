#!/usr/bin/env python3
"""Read an HTML page or fragment with Python's html.parser, as a browser
would, and print what a user can follow and submit.

Usage: html_page.py < html
Prints, in document order:
  "link: <href>|<text>"   for each <a> element (href and text as decoded),
  "image: <src>|<alt>"    for each <img> element,
  "field: <name>=<value>" for each field a submit sends: text and hidden
                          inputs with their value, check boxes and radio
                          buttons only when checked, a select with its
                          selected option (else its first), a text area
                          with its text.
Exits 1 when a select, option, text area or link is left open.
The parser (Page) also keeps the text outside the fields, for html_form.py.
"""
import sys
from html.parser import HTMLParser


class Page(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.lines = []
        self.select = None
        self.option = None
        self.area = None
        self.link = None
        self.text = []

    def handle_starttag(self, tag, attrs):
        a = {k: ("" if v is None else v) for k, v in attrs}
        if tag == "a":
            self.link = [a.get("href", ""), ""]
        elif tag == "img":
            self.lines.append("image: %s|%s" % (a.get("src", ""), a.get("alt", "")))
        elif tag == "input":
            kind = a.get("type", "text").lower()
            if kind in ("checkbox", "radio"):
                if "checked" in a:
                    self.lines.append("field: %s=%s" % (a.get("name", ""), a.get("value", "on")))
            else:
                self.lines.append("field: %s=%s" % (a.get("name", ""), a.get("value", "")))
        elif tag == "select":
            self.select = {"name": a.get("name", ""), "options": [], "selected": None}
        elif tag == "option" and self.select is not None:
            self.option = {"value": a.get("value"), "text": ""}
            if "selected" in a:
                self.select["selected"] = len(self.select["options"])
            self.select["options"].append(self.option)
        elif tag == "textarea":
            self.area = [a.get("name", ""), ""]

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)
        if tag == "a":
            self.handle_endtag(tag)

    def handle_endtag(self, tag):
        if tag == "a" and self.link is not None:
            self.lines.append("link: %s|%s" % (self.link[0], " ".join(self.link[1].split())))
            self.link = None
        elif tag == "option":
            self.option = None
        elif tag == "select" and self.select is not None:
            options = self.select["options"]
            pick = self.select["selected"] if self.select["selected"] is not None else 0
            if options:
                option = options[pick]
                value = option["value"] if option["value"] is not None else option["text"]
                self.lines.append("field: %s=%s" % (self.select["name"], value))
            self.select = None
        elif tag == "textarea" and self.area is not None:
            self.lines.append("field: %s=%s" % tuple(self.area))
            self.area = None

    def handle_data(self, data):
        if self.area is not None:
            self.area[1] += data
        elif self.option is not None:
            self.option["text"] += data
        elif self.select is None:
            self.text.append(data)
            if self.link is not None:
                self.link[1] += data


def read(html):
    """The page read, or an exit when an element is left open."""
    page = Page()
    page.feed(html)
    page.close()
    if page.select is not None or page.area is not None or page.link is not None:
        sys.exit("a select, text area or link is left open")
    return page


if __name__ == "__main__":
    page = read(sys.stdin.buffer.read().decode("utf-8"))
    sys.stdout.buffer.write("".join(line + "\n" for line in page.lines).encode("utf-8"))
