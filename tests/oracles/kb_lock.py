#!/usr/bin/env python3
"""Check author's locks with Python's hashlib, as an outside program would.

Usage: kb_lock.py < lines
Each input line is "LOCK KEY", both as hex of their UTF-16LE code units. A
lock is 32 code units U+4E00..U+5DFF, 12 bits each, big-endian within the
unit pairs: 48 bytes, a 16-byte salt and a 32-byte PBKDF2-HMAC-SHA256 digest
(100000 rounds) of the key's UTF-16LE bytes. Prints one line per input line:
"opens", "stays shut" or "malformed".
"""
import hashlib
import struct
import sys

ROUNDS = 100000

for line in sys.stdin.read().split("\n"):
    if not line.strip():
        continue
    lock_hex, _, key_hex = line.partition(" ")
    units = struct.unpack("<%dH" % (len(lock_hex) // 4), bytes.fromhex(lock_hex))
    if len(units) != 32 or any(u < 0x4E00 or u > 0x5DFF for u in units):
        print("malformed")
        continue
    groups = [u - 0x4E00 for u in units]
    raw = bytearray()
    for high, low in zip(groups[0::2], groups[1::2]):
        bits = (high << 12) | low
        raw += bits.to_bytes(3, "big")
    salt, digest = bytes(raw[:16]), bytes(raw[16:])
    derived = hashlib.pbkdf2_hmac("sha256", bytes.fromhex(key_hex), salt, ROUNDS, 32)
    print("opens" if derived == digest else "stays shut")
