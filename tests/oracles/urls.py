#!/usr/bin/env python3
"""Decode URL-encoded texts with Python's urllib.parse.unquote_plus.

Usage: urls.py < texts.json
Reads a JSON array of texts from stdin and prints the JSON array of their
decoded forms ('+' as a space, %XX as bytes read as UTF-8).
"""
import json
import sys
import urllib.parse

texts = json.load(sys.stdin)
json.dump([urllib.parse.unquote_plus(text) for text in texts], sys.stdout)
