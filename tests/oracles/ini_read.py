#!/usr/bin/env python3
"""Read an ini file as an outside program would, with Python's configparser.

Usage: ini_read.py FILE
Prints, one per line:
  the byte-order mark found: "utf-16-le", "utf-8" or "none" (then cp1252);
  "crlf" when every line ends with CR LF, the last included, else "bad line ends";
  then each section as "[name]" followed by its lines "key=value", as
  configparser reads them (it trims blanks around "=").
Exits 1 when the file is no ini text.
"""
import configparser
import sys

data = open(sys.argv[1], "rb").read()
if data.startswith(b"\xff\xfe"):
    mark, text = "utf-16-le", data[2:].decode("utf-16-le")
elif data.startswith(b"\xef\xbb\xbf"):
    mark, text = "utf-8", data[3:].decode("utf-8")
else:
    mark, text = "none", data.decode("cp1252")

bare = text.replace("\r\n", "")
line_ends_ok = (text == "" or text.endswith("\r\n")) and "\r" not in bare and "\n" not in bare

parser = configparser.RawConfigParser(delimiters=("=",), strict=False, comment_prefixes=(),
                                      interpolation=None)
parser.optionxform = str
try:
    parser.read_string(text)
except configparser.Error as error:
    print(error, file=sys.stderr)
    sys.exit(1)

out = [mark, "crlf" if line_ends_ok else "bad line ends"]
for section in parser.sections():
    out.append("[%s]" % section)
    out.extend("%s=%s" % item for item in parser.items(section))
sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))
