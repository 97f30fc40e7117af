#!/usr/bin/env python3
"""Check an XML document with xmllint, then read it with Python's ElementTree.

Usage: xml_read.py FILE
Exits 1, with the checker's message on stderr, when xmllint finds the file
not well-formed or ElementTree cannot parse it. Otherwise prints the JSON of
the tree: each element as {"tag": ..., "text": ..., "children": [...]}, text
being the element's own text with surrounding white space removed.
"""
import json
import subprocess
import sys
import xml.etree.ElementTree as ET

name = sys.argv[1]
lint = subprocess.run(["xmllint", "--noout", name], capture_output=True, text=True)
if lint.returncode != 0:
    print("xmllint: " + lint.stderr, file=sys.stderr)
    sys.exit(1)
try:
    root = ET.parse(name).getroot()
except ET.ParseError as error:
    print("ElementTree: %s" % error, file=sys.stderr)
    sys.exit(1)


def tree(element):
    return {"tag": element.tag, "text": (element.text or "").strip(),
            "children": [tree(child) for child in element]}


json.dump(tree(root), sys.stdout, ensure_ascii=False)
