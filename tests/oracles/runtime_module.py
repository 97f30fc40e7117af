#!/usr/bin/env python3
"""Walk a runtime-module file as an outside program would: zlib and struct.

Usage: runtime_module.py < file
Inflates the file, reads every field of every record (the file version, the
knowledge-base stream, the database configuration, the module record with
its data items, sections and items, the legacy image list, the core tags)
and fails unless the data ends exactly after the last version word. Prints
a summary, one item per line:
  file V                         the file version
  kb ...                         the knowledge base, as kb_stream.py prints it
  dbcfg DATABASES TABLES LINKS JOINS
  module TITLE | ID | TAGS       TAGS: text-tag defaults/languages, image-tag
                                 defaults/languages
  setting VALUE                  the module's 16 settings in record order; a
                                 secret in the form of a lock shows as <lock>
  data-item TOPIC ID             then "  setting VALUE" for its 8 settings
  section TYPE TITLE             then per item "  item KIND TOPIC ID CONTENT"
  images N                       the legacy image list's pictures
  core-tags N
  spares-used N                  spare properties with a value (of every record)
  end
Exits 1, with the reason on stderr, when the bytes do not fit the layout.
"""
import struct
import sys
import zlib

from kb_stream import Stream, knowledge_base
from tag_streams import database, image_entry, image_list, text_entry

SECTION_TYPES = {0: "message", 1: "data", 2: "summary", 3: "report"}


class Walker:
    def __init__(self, stream):
        self.s = stream
        self.out = []
        self.spares_used = 0

    def prop(self):
        value = self.s.string()
        number = self.s.double()
        self.s.version_word(0, "property")
        return value, number

    def spares(self, count):
        for _ in range(count):
            value, number = self.prop()
            if value or number:
                self.spares_used += 1

    def tags(self, read_entry):
        db = database(self.s, read_entry)
        return "%d/%d" % (len(db["defaults"]), len(db["languages"]))

    def boss(self):
        text_tags = self.tags(text_entry)
        title, _ = self.prop()
        self.prop()
        self.spares(10)
        version = self.s.version_word(2, "boss object (1)")
        image_tags, object_id = "0/0", ""
        if version >= 1:
            image_tags = self.tags(image_entry)
            if version >= 2:
                object_id = self.s.string()
            self.s.version_word(0, "boss object (2)")
        return title, object_id, text_tags + " " + image_tags

    def item_part(self):
        title, _, _ = self.boss()
        self.spares(10)
        self.s.version_word(0, "item")
        return title

    def topic(self):
        return self.s.string() or "-", self.s.int()

    def data_item(self):
        self.item_part()
        name, topic_id = self.topic()
        self.out.append("data-item %s %d" % (name, topic_id))
        for _ in range(8):
            value, number = self.prop()
            self.out.append("  setting %s %r" % (value, number))
        self.spares(10)
        self.s.version_word(0, "data item")

    def range_item(self, kind, props, spares):
        self.item_part()
        name, topic_id = self.topic()
        values = [self.prop() for _ in range(props)]
        self.spares(spares)
        self.s.version_word(0, kind + " item")
        self.out.append("  item %s %s %d %s" % (kind, name, topic_id, values[8][0] or "-"))

    def message_item(self):
        self.item_part()
        content, _ = self.prop()
        self.spares(10)
        self.s.version_word(0, "message item")
        self.out.append("  item message - 0 %s" % (content or "-"))

    def items(self, read_item):
        for _ in range(self.s.count()):
            read_item()

    def section(self):
        kind = self.s.int()
        if kind not in SECTION_TYPES:
            raise ValueError("section type %d" % kind)
        title, _, _ = self.boss()
        for _ in range(4):
            self.prop()
        self.spares(7)
        self.s.version_word(0, "section")
        self.out.append("section %s %s" % (SECTION_TYPES[kind], title))
        if kind == 2:
            self.prop()
        elif kind == 3:
            for _ in range(4):
                self.prop()
        self.spares(9 if kind == 2 else 10)
        self.s.version_word(0, SECTION_TYPES[kind] + " section")
        if kind == 0:
            self.items(self.message_item)
        elif kind == 2:
            self.items(lambda: self.range_item("summary", 11, 8))
        elif kind == 3:
            self.items(lambda: self.range_item("report", 10, 9))

    def module(self):
        title, object_id, tags = self.boss()
        self.out.append("module %s | %s | %s" % (title, object_id, tags))
        for index in range(16):
            value, number = self.prop()
            if index == 3 and value:
                value = "<lock>" if is_lock(value) else "<plain>"
            self.out.append("setting %s %r" % (value, number))
        self.spares(18)
        self.s.version_word(0, "module (1)")
        for _ in range(self.s.count()):
            self.data_item()
        for _ in range(self.s.count()):
            self.section()
        self.out.append("images %d" % len(image_list(self.s)["images"]))
        core = database(self.s, text_entry)
        self.out.append("core-tags %d" % len(core["defaults"]))
        self.s.version_word(0, "module (2)")

    def database_configuration(self):
        s = self.s
        s.version_word(0, "configuration (1)")
        databases, tables = s.count(), 0
        for _ in range(databases):
            for _ in range(5):
                s.string()
            s.byte()
            s.byte()
            s.version_word(0, "database")
            s.version_word(0, "configuration (2)")
            for _ in range(s.count()):
                tables += 1
                for _ in range(3):
                    s.string()
                s.byte()
                s.byte()
                s.int()
                version = s.version_word(3, "table (1)")
                for _ in range(min(version, 3)):
                    s.string()
                if version > 0:
                    s.version_word(0, "table (2)")
                s.version_word(0, "configuration (3)")
        links = s.count()
        for _ in range(links):
            s.int()
            for _ in range(5):
                s.string()
            s.byte()
            for _ in range(4):
                s.string()
            if s.byte():
                s.string()
                s.double()
            s.double()
            if s.version_word(1, "link") > 0:
                s.byte()
        joins = 0
        if s.version_word(1, "configuration (4)") > 0:
            joins = s.count()
            for _ in range(joins):
                for _ in range(4):
                    s.string()
                s.version_word(0, "join")
            s.version_word(0, "configuration (5)")
        self.out.append("dbcfg %d %d %d %d" % (databases, tables, links, joins))


def is_lock(text):
    units = text.encode("utf-16-le", "surrogatepass")
    codes = struct.unpack("<%dH" % (len(units) // 2), units)
    return len(codes) == 32 and all(0x4E00 <= c <= 0x5DFF for c in codes)


def main():
    data = zlib.decompress(sys.stdin.buffer.read())
    walker = Walker(Stream(data))
    s = walker.s
    try:
        walker.out.append("file %d" % s.int())
        s.version_word(0, "file (1)")
        kb = []
        knowledge_base(s, kb)
        walker.out.extend("kb " + line for line in kb)
        s.version_word(0, "file (2)")
        walker.database_configuration()
        walker.module()
        s.version_word(0, "file (4)")
        if s.pos != len(s.data):
            raise ValueError("%d bytes after the last record" % (len(s.data) - s.pos))
    except (ValueError, KeyError, struct.error, UnicodeDecodeError) as error:
        sys.stdout.write("\n".join(walker.out) + "\n")
        print(error, file=sys.stderr)
        sys.exit(1)
    walker.out.append("spares-used %d" % walker.spares_used)
    walker.out.append("end")
    sys.stdout.buffer.write(("\n".join(walker.out) + "\n").encode("utf-8", "surrogatepass"))


main()
