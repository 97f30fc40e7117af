#!/usr/bin/env python3
"""Walk a knowledge-base stream as an outside program would: struct and zlib.

Usage: kb_stream.py [--zlib] < stream
Reads every field of every record, from the header to the last version word,
and fails unless the stream ends exactly there. With --zlib the input is the
zlib-compressed form. Prints a summary, one item per line:
  version V
  guid E0 E1 ...                the identity's entries
  lock FLAGS UNITS              the lock flags and the lock text's length
  date Y M D H MIN
  name NAME
  docs N / meta N               document counts; then "doc KEY FLAGS LANGS"
  display TEXT [LANG=TEXT ...]
  counts GROUPS GOALS CALCS VARS N
  id CLASS NAME ID ARGS         one per id record, in stream order
  next ID
  body CLASS NAME NODES         one per body record (NODES: node records in it)
  constants N [NAME=VALUE ...]  or "no constants" when the stream ends early
  kinds C1 C2 ...               every class id met, sorted
  end
Exits 1, with the reason on stderr, when the bytes do not fit the layout.
Other walkers import Stream and knowledge_base.
"""
import struct
import sys
import zlib

HEADER = b'(header 6 0 "binary" "Kalvorin2 - Tessavane, inc" 0 0 0 0 0)'
TOPICS = {1000: "group", 1001: "goal", 1003: "calc", 1004: "var"}
PROXIES = {2000, 2001, 2002, 2003, 2004}
PLAIN = {3002, 4000, 4001, 4002, 4003, 4004, 4005, 4006,
         5000, 5001, 5002, 5003, 5004, 5005,
         6000, 6001, 6002, 6003, 6004, 6005, 6006}
FIXED_CONSTANTS = {8000, 8001, 8002, 8004, 8005, 8006}


class Stream:
    def __init__(self, data):
        self.data = data
        self.pos = 0
        self.kinds = set()
        self.nodes = 0
        self.version = 3

    def take(self, n):
        if n < 0 or self.pos + n > len(self.data):
            raise ValueError("stream ends at byte %d (needs %d more)" % (self.pos, n))
        chunk = self.data[self.pos:self.pos + n]
        self.pos += n
        return chunk

    def unpack(self, fmt):
        return struct.unpack("<" + fmt, self.take(struct.calcsize(fmt)))[0]

    def int(self):
        return self.unpack("i")

    def uint(self):
        return self.unpack("I")

    def word(self):
        return self.unpack("H")

    def byte(self):
        return self.unpack("B")

    def double(self):
        return self.unpack("d")

    def string(self):
        return self.take(2 * self.count()).decode("utf-16-le", "surrogatepass")

    def ansi(self):
        return self.take(self.count()).decode("cp1252", "replace")

    def count(self):
        n = self.int()
        if n < 0:
            raise ValueError("negative count %d at byte %d" % (n, self.pos - 4))
        return n

    def zero(self, what):
        value = self.int()
        if value != 0:
            raise ValueError("%s is %d, not 0, at byte %d" % (what, value, self.pos - 4))

    def version_word(self, highest, what):
        value = self.int()
        if value > highest:
            raise ValueError("%s: version %d above %d" % (what, value, highest))
        return value


# Translated texts and documents.

def translated_string(s):
    s.version_word(0, "translated string")
    text = s.string()
    translations = []
    for _ in range(s.count()):
        translations.append((s.string(), s.string()))
        s.version_word(0, "translation")
    return text, translations


def document(s):
    title = s.string()
    s.string()
    s.take(max(s.int(), 0))
    return title


def translated_document(s):
    legacy_title = s.string()
    if legacy_title:
        s.string()
        length = s.int()
        flags = s.int()
        s.take(max(length, 0))
        return legacy_title, flags, []
    flags = s.int()
    s.version_word(0, "translated document (1)")
    key = document(s)
    langs = []
    for _ in range(s.count()):
        langs.append(s.string())
        document(s)
        s.version_word(0, "translated document (2)")
    s.version_word(0, "translated document (3)")
    return key, flags, langs


def documented_object(s, out=None, label="docs"):
    s.string()
    docs = [translated_document(s) for _ in range(s.count())]
    s.version_word(0, "documented object")
    if out is not None:
        out.append("%s %d" % (label, len(docs)))
        for key, flags, langs in docs:
            out.append("doc %s %d %s" % (key, flags, ",".join(langs)))


def value_item(s):
    origin = s.byte()
    s.byte()
    s.byte()
    if origin in (1, 3):
        s.string()
    if origin in (2, 3):
        s.double()
    s.string()
    s.string()
    if s.version_word(1, "value item") >= 1:
        for _ in range(3):
            translated_string(s)
        if s.version_word(1, "value item (2)") >= 1:
            s.double()


# Nodes: the class id, then the node record, then the kind's own fields.

def node(s):
    class_id = s.int()
    s.kinds.add(class_id)
    s.nodes += 1
    documented_object(s)
    s.double()
    s.version_word(0, "node")
    if class_id in TOPICS:
        raise ValueError("topic class %d inside a network" % class_id)
    children(s)
    own_fields(s, class_id)


def children(s):
    for _ in range(s.count()):
        node(s)
    s.version_word(0, "children")


def own_fields(s, class_id):
    if class_id in PLAIN:
        return
    if class_id in PROXIES:
        s.string()
        s.byte()
        s.byte()
        s.int()
        if s.version_word(1, "proxy") >= 1:
            s.byte()
        for _ in range(s.count()):
            s.string()
    elif class_id == 6007:
        s.int()
        s.zero("function placeholder")
    elif class_id in FIXED_CONSTANTS or class_id == 8003:
        if s.version == 1:
            s.double()
        s.zero("constant placeholder")
        if class_id == 8003:
            if s.version > 1:
                s.double()
            s.string()
            s.zero("named constant placeholder")
    elif class_id in (3000, 3001):
        argument(s, class_id)
    else:
        raise ValueError("unknown class id %d at byte %d" % (class_id, s.pos))


def argument(s, class_id):
    s.string()
    s.version_word(0, "argument")
    if class_id == 3000:
        for _ in range(s.count()):
            value_item(s)
        s.zero("crisp argument placeholder")
        return
    points = s.count()
    for _ in range(points):
        s.double()
        s.double()
    flag = s.int()
    if flag == 0:
        return
    if flag != 1:
        raise ValueError("fuzzy argument text flag %d" % flag)
    s.zero("fuzzy argument placeholder 2")
    for _ in range(points):
        s.string()
        s.string()
    s.zero("fuzzy argument placeholder 3")


# Topics.

def id_record(s):
    class_id = s.int()
    if class_id not in TOPICS:
        raise ValueError("id record of class %d" % class_id)
    s.kinds.add(class_id)
    name = s.string()
    topic_id = s.int()
    s.int()
    s.version_word(0, "id record")
    args = 0
    if class_id in (1003, 1004):
        s.word()
        args = s.count()
        for _ in range(args):
            node(s)
        s.version_word(0, "variable id record")
    return class_id, name, topic_id, args


def body(s, expected_class):
    class_id = s.int()
    if class_id != expected_class:
        raise ValueError("body of class %d where the id record said %d" % (class_id, expected_class))
    before = s.nodes
    documented_object(s)
    s.double()
    s.version_word(0, "topic node")
    if class_id == 1001:
        s.nodes += 1
        if s.int() != 4003:
            raise ValueError("goal network is not an OR")
        s.kinds.add(4003)
        documented_object(s)
        s.double()
        s.version_word(0, "goal network")
        children(s)
        s.version_word(0, "goal children")
    elif class_id == 1000:
        s.version_word(0, "group children (1)")
        for _ in range(s.count()):
            s.int()
        s.version_word(0, "group children")
    else:
        if class_id == 1003:
            node(s)
        s.version_word(0, "variable children")
    s.string()
    s.string()
    s.uint()
    s.uint()
    s.byte()
    s.byte()
    s.byte()
    version = s.version_word(2, "topic")
    if version >= 1:
        translated_string(s)
        translated_string(s)
        if version >= 2:
            translated_string(s)
        s.version_word(0, "topic (2)")
    if class_id in (1003, 1004):
        for _ in range(s.count()):
            value_item(s)
        s.version_word(0, "variable")
    elif class_id == 1001:
        s.version_word(0, "goal")
    else:
        s.byte()
        s.version_word(0, "group")
    return s.nodes - before


def knowledge_base(s, out):
    if s.take(len(HEADER)) != HEADER:
        raise ValueError("not a knowledge-base header")
    s.version = s.word()
    out.append("version %d" % s.version)
    out.append("guid " + " ".join(str(s.int()) for _ in range(s.count())))
    s.ansi()
    s.ansi()
    flags = s.uint()
    out.append("lock %d %d" % (flags, len(s.string().encode("utf-16-le", "surrogatepass")) // 2))
    out.append("date %d %d %d %d %d" % tuple(s.word() for _ in range(5)))
    out.append("name " + s.string())
    documented_object(s, out, "docs")
    documented_object(s, out, "meta")
    if s.version_word(1, "knowledge base (1)") == 1:
        text, translations = translated_string(s)
        out.append("display " + " ".join([text] + ["%s=%s" % t for t in translations]))
    counts = [s.int() for _ in range(5)]
    out.append("counts %d %d %d %d %d" % tuple(counts))
    topics = [id_record(s) for _ in range(max(counts[4], 0))]
    for class_id, name, topic_id, args in topics:
        out.append("id %d %s %d %d" % (class_id, name, topic_id, args))
    out.append("next %d" % s.int())
    s.version_word(0, "knowledge base (2)")
    for class_id, name, _, _ in topics:
        out.append("body %d %s %d" % (class_id, name, body(s, class_id)))
    if s.version_word(1, "knowledge base (3)") != 1:
        out.append("no constants")
        return
    s.version_word(0, "knowledge base (4)")
    constants = ["%s=%r" % (s.string(), s.double()) for _ in range(s.count())]
    out.append(" ".join(["constants %d" % len(constants)] + constants))
    s.version_word(0, "knowledge base (5)")


def main():
    data = sys.stdin.buffer.read()
    if "--zlib" in sys.argv[1:]:
        data = zlib.decompress(data)
    s = Stream(data)
    out = []
    try:
        knowledge_base(s, out)
        if s.pos != len(s.data):
            raise ValueError("%d bytes after the last record" % (len(s.data) - s.pos))
    except (ValueError, struct.error, UnicodeDecodeError) as error:
        sys.stdout.write("\n".join(out) + "\n")
        print(error, file=sys.stderr)
        sys.exit(1)
    out.append("kinds " + " ".join(str(k) for k in sorted(s.kinds)))
    out.append("end")
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8", "surrogatepass"))


if __name__ == "__main__":
    main()
