"""Excel workbooks (.xlsx) written by outside writers, for the workbook reader's tests.

Usage: xlsx_books.py CASE PATH [SIZE]

Writes the workbook CASE to PATH and prints, as JSON, what a reader must find
in each worksheet: {"sheets": {name: {"fields": [...], "types": [...],
"rows": [[...], ...]}}, "order": [worksheet names in workbook order]}.
Values are null, texts, numbers, booleans or {"date": days since 1899-12-30};
types are "text", "float", "date" or "bool". The expected values come from
the data handed to the writer, not from reading the file back.

Cases: kinds, gaps, date1904, names (openpyxl, which writes every text as an
inline string; names holds sheets whose one field is named after the sheet), shared (XlsxWriter, which writes a shared-string table and rich
text), cut and corrupt (the kinds workbook cut short, or with bytes of its
first worksheet's deflated data overwritten).

Cases written part by part with zipfile alone, streamed so that no part is
ever held whole, each taking an optional SIZE:
- long_text: sheets "Shared" and "Inline", each a field "text" over one row
  holding a text of SIZE characters (default 1,048,576), as a shared and as
  an inline string, and after them "Shared longer" and "Inline longer", the
  same with one character more, which no table is expected of; the expected
  tables are printed up to 4,194,304 characters only.
- unused_strings: a shared-string table of SIZE strings (default 100,000),
  s0, s1, ..., of which the sheet "Strings" uses the last (as its field's
  name), the first and the middle one.
- bomb: a worksheet "Bomb" that inflates to SIZE MB (default 260) of blanks
  after its first row, and a worksheet "Markup" holding a comment of 2 MB;
  no table is expected.
- large: SIZE rows (default 400,000) of ten fields of every kind, with a
  different shared string in each row; for the benchmark, no table is
  printed.
- parts: a sheet "Parts" of one field "name", in an archive of SIZE parts
  (default 65,535) whose names take up to 60 bytes each.
- styles: a sheet "Styles" of one field "name", whose workbook has SIZE
  cell styles (default 5,000,000).
- zip64: the parts workbook of SIZE parts (default 70,000), ending in a zip64
  end record that gives the directory's true count and size, its locator,
  and an end record that claims one part in a directory of 100 bytes.
- deep_PART: a sheet "Deep" of one field, named by the shared string
  "name", in a workbook whose part PART (package_rels, workbook,
  workbook_rels, styles, strings or sheet; all for every one of them) nests
  empty elements inside its root, SIZE levels deep counting the root
  (default 256).
- long_cells: a sheet "Text", a field "text" over one row holding SIZE
  letters "x" (default 1,000,000), and after it the sheets "Number", "Date",
  "Type" and "Reference", each with one field "name" over one row whose
  cell cannot be read: a number of SIZE digits, a date of SIZE letters, a
  type and a cell reference of SIZE letters; no table is expected of them.
- many_names: a sheet "Names" of one field "name", holding after its rows
  SIZE empty elements (default 1,000,000), each of another name.
- long_tag: a sheet "Tag", a field "name" over one row whose cell's start
  tag is SIZE bytes long (default 1,048,576), and after it the sheet "Tag
  longer", the same with a tag a byte longer, which no table is expected of.
- percent: a sheet "Percent" of one field "name" over one row whose number
  cell holds "%1", which cannot be read; no table is expected.
"""

import datetime
import json
import os
import struct
import sys
import zipfile

import system_python

EPOCH = datetime.datetime(1899, 12, 30)


def days(value):
    if isinstance(value, datetime.time):
        value = datetime.datetime.combine(EPOCH.date(), value)
    elif not isinstance(value, datetime.datetime):
        value = datetime.datetime.combine(value, datetime.time())
    return {"date": (value - EPOCH).total_seconds() / 86400}


def expected(value):
    if isinstance(value, (datetime.date, datetime.time)):
        return days(value)
    return value


def write_openpyxl(path, sheets, epoch1904=False, chart_first=False, formats=None):
    import openpyxl
    from openpyxl.utils.datetime import CALENDAR_MAC_1904
    book = openpyxl.Workbook()
    book.remove(book.active)
    if chart_first:
        book.create_chartsheet("Chart")
    if epoch1904:
        book.epoch = CALENDAR_MAC_1904
    for name, rows in sheets:
        sheet = book.create_sheet(name)
        for r, row in enumerate(rows, start=1):
            for c, value in enumerate(row, start=1):
                if value is not None:
                    cell = sheet.cell(row=r, column=c, value=value)
                    if isinstance(value, datetime.time):
                        cell.number_format = "hh:mm:ss"
                    if formats and (r, c) in formats:
                        cell.number_format = formats[(r, c)]
    book.save(path)


def table(fields, types, rows):
    return {"fields": fields, "types": types, "rows": [[expected(v) for v in row] for row in rows]}


TOWNS = [["name", "pop", "founded", "big"],
         ["Aberville", 12000.5, datetime.datetime(1850, 5, 1), True],
         ["Bexham", None, datetime.datetime(1901, 1, 15, 12, 0, 0), False],
         ["Cordale", 780, datetime.datetime(2024, 2, 29, 23, 59, 30), False]]


def case_kinds(path):
    kinds = [["text", "number", "when", "flag", "mixed", "nothing", "formula", "error"],
             ["  spaced  ", -1.5e-7, datetime.date(1900, 1, 15), True, "one", None, "=1+2", "#N/A"],
             ["Grüße, 東京 ☃", 123456789012, datetime.datetime(1900, 3, 1, 6, 0), False, 2, None, "=A2", "#DIV/0!"],
             ["", 0, datetime.time(13, 30, 15), None, True, None, None, None]]
    write_openpyxl(path, [("towns", TOWNS), ("Every kind", kinds)], chart_first=True)
    # openpyxl leaves an empty text cell empty; formulas have no cached value,
    # and error values read as null.
    kinds_rows = [row[:5] + [None, None, None] for row in kinds[1:]]
    kinds_rows[2][0] = None
    return {"Every kind": table(kinds[0], ["text", "float", "date", "bool", "text", "text", "text", "text"],
                                kinds_rows),
            "towns": table(TOWNS[0], ["text", "float", "date", "bool"], TOWNS[1:])}


def case_gaps(path):
    rows = [["id", None, None, "note"],
            [1, None, None, "first"],
            [],
            [3, None, None, None],
            [None, None, "lone", None]]
    write_openpyxl(path, [("gaps", rows)])
    body = [[1, None, None, "first"], [None] * 4, [3, None, None, None], [None, None, "lone", None]]
    return {"gaps": table(["id", "F2", "F3", "note"], ["float", "text", "text", "text"], body)}


def case_date1904(path):
    rows = [["when", "count"],
            [datetime.datetime(1904, 1, 1), 1],
            [datetime.datetime(2000, 6, 15, 18, 30), 2]]
    # A format of Excel's own (number 14), which the workbook does not spell out.
    write_openpyxl(path, [("mac", rows)], epoch1904=True, formats={(3, 1): "mm-dd-yy"})
    return {"mac": table(rows[0], ["date", "float"], rows[1:])}


SHEET_NAMES = ["Data 2", "Cost", "Cost$", "Übersicht", "Bob's", "ΣΥΝΟΨΗΣ"]


def case_names(path):
    write_openpyxl(path, [(name, [[name]]) for name in SHEET_NAMES])
    return {name: table([name], ["text"], []) for name in SHEET_NAMES}


def case_shared(path):
    import xlsxwriter
    book = xlsxwriter.Workbook(path)
    bold = book.add_format({"bold": True})
    when = book.add_format({"num_format": "d mmmm yyyy"})
    clock = book.add_format({"num_format": "[h]:mm"})
    sheet = book.add_worksheet("Shared")
    sheet.write_row(0, 0, ["word", "count", "day", "hours", "ok"])
    data = [["alpha", 1, datetime.date(2021, 12, 31), 1.25, True],
            ["beta", 2.5, datetime.date(1999, 1, 1), 30.5, False],
            ["alpha", 3, datetime.date(2000, 2, 29), 0.5, True]]
    for r, (word, count, day, hours, ok) in enumerate(data, start=1):
        sheet.write_string(r, 0, word)
        sheet.write_number(r, 1, count)
        sheet.write_datetime(r, 2, datetime.datetime.combine(day, datetime.time()), when)
        sheet.write_number(r, 3, hours, clock)
        sheet.write_boolean(r, 4, ok)
    sheet.write_rich_string(4, 0, "rich ", bold, "text", " here")
    book.add_worksheet("Second").write_row(0, 0, ["only", "header"])
    book.close()
    rows = [[w, c, d, {"date": h}, o] for w, c, d, h, o in data] + [["rich text here", None, None, None, None]]
    return {"Shared": {"fields": ["word", "count", "day", "hours", "ok"],
                       "types": ["text", "float", "date", "date", "bool"],
                       "rows": [[expected(v) for v in row] for row in rows]},
            "Second": table(["only", "header"], ["text", "text"], [])}


def case_cut(path):
    case_kinds(path)
    with open(path, "rb") as f:
        data = f.read()
    with open(path, "wb") as f:
        f.write(data[: len(data) * 3 // 5])
    return {}


def case_corrupt(path):
    case_kinds(path)
    with zipfile.ZipFile(path) as z:
        info = z.getinfo("xl/worksheets/sheet1.xml")
    with open(path, "r+b") as f:
        f.seek(info.header_offset + 26)
        name_length = int.from_bytes(f.read(2), "little")
        extra_length = int.from_bytes(f.read(2), "little")
        f.seek(info.header_offset + 30 + name_length + extra_length + info.compress_size // 2)
        f.write(b"\xff\x00\xff\x00\xff\x00\xff\x00")
    return {}


MAIN_NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PACKAGE_REL_NS = "http://schemas.openxmlformats.org/package/2006/relationships"


def write_parts(path, sheets, shared_strings=None, styles=None, fillers=0, inside_roots=None):
    """A workbook of the worksheets [(name, chunks of its XML)], with an
    optional shared-string table and style sheet (chunks too), and as many
    empty parts as fillers says; inside_roots maps names of the three parts
    made here to chunks put right before their root's end tag."""
    rels = ['<Relationship Id="rId%d" Type="%s/worksheet" Target="worksheets/sheet%d.xml"/>' % (i, REL_NS, i)
            for i in range(1, len(sheets) + 1)]
    if shared_strings is not None:
        rels.append('<Relationship Id="rIdS" Type="%s/sharedStrings" Target="sharedStrings.xml"/>' % REL_NS)
    if styles is not None:
        rels.append('<Relationship Id="rIdT" Type="%s/styles" Target="styles.xml"/>' % REL_NS)
    sheet_list = "".join('<sheet name="%s" sheetId="%d" r:id="rId%d"/>' % (name, i, i)
                         for i, (name, _) in enumerate(sheets, start=1))
    parts = [
        ("_rels/.rels", ['<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="%s">'
                         '<Relationship Id="rId1" Type="%s/officeDocument" Target="xl/workbook.xml"/>'
                         % (PACKAGE_REL_NS, REL_NS), "</Relationships>"]),
        ("xl/workbook.xml", ['<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="%s" xmlns:r="%s">'
                             '<sheets>%s</sheets>' % (MAIN_NS, REL_NS, sheet_list), "</workbook>"]),
        ("xl/_rels/workbook.xml.rels", ['<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="%s">%s'
                                        % (PACKAGE_REL_NS, "".join(rels)), "</Relationships>"]),
    ]
    inside_roots = inside_roots or {}
    parts = [(part, [start, *inside_roots.get(part, ()), end]) for part, (start, end) in parts]
    parts += [("xl/worksheets/sheet%d.xml" % i, chunks) for i, (_, chunks) in enumerate(sheets, start=1)]
    if shared_strings is not None:
        parts.append(("xl/sharedStrings.xml", shared_strings))
    if styles is not None:
        parts.append(("xl/styles.xml", styles))
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, chunks in parts:
            with z.open(name, "w") as part:
                for chunk in chunks:
                    part.write(chunk.encode("utf-8"))
        for i in range(fillers):
            z.writestr(zipfile.ZipInfo("xl/media/filler-%08d-padding-to-make-the-name-longer.bin" % i), b"",
                       zipfile.ZIP_STORED)


def worksheet(rows, after_rows=()):
    """Chunks of a worksheet's XML around the chunks of its rows, and of
    what follows them in the worksheet."""
    yield '<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="%s"><sheetData>' % MAIN_NS
    yield from rows
    yield "</sheetData>"
    yield from after_rows
    yield "</worksheet>"


def shared_string_table(count, texts):
    yield '<?xml version="1.0" encoding="UTF-8"?><sst xmlns="%s" uniqueCount="%d">' % (MAIN_NS, count)
    yield from texts
    yield "</sst>"


def style_sheet(inside=()):
    yield ('<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="%s">'
           '<cellXfs count="1"><xf numFmtId="0"/></cellXfs>' % MAIN_NS)
    yield from inside
    yield "</styleSheet>"


def text_chunks(length):
    """A text of length characters, some of them outside ASCII, in chunks."""
    word = "Grüße, 東京 "
    whole, rest = divmod(length, len(word))
    for _ in range(whole // 4096):
        yield word * 4096
    yield word * (whole % 4096) + word[:rest]


def case_long_text(path, size=1 << 20):
    header = '<row r="1"><c r="A1" t="inlineStr"><is><t>text</t></is></c></row>'

    def shared(index):
        return worksheet([header, '<row r="2"><c r="A2" t="s"><v>%d</v></c></row>' % index])

    def inline(length):
        return worksheet([header, '<row r="2"><c r="A2" t="inlineStr"><is><t>', *text_chunks(length),
                          "</t></is></c></row>"])

    strings = shared_string_table(2, ["<si><t>", *text_chunks(size), "</t></si><si><t>",
                                      *text_chunks(size + 1), "</t></si>"])
    write_parts(path, [("Shared", shared(0)), ("Inline", inline(size)), ("Shared longer", shared(1)),
                       ("Inline longer", inline(size + 1))], shared_strings=strings)
    if size > 1 << 22:
        return {}
    text = "".join(text_chunks(size))
    return {name: table(["text"], ["text"], [[text]]) for name in ("Shared", "Inline")}


def case_unused_strings(path, size=100000):
    last, middle = size - 1, size // 2
    rows = ['<row r="1"><c r="A1" t="s"><v>%d</v></c></row>' % last,
            '<row r="2"><c r="A2" t="s"><v>0</v></c></row>',
            '<row r="3"><c r="A3" t="s"><v>%d</v></c></row>' % middle]
    strings = shared_string_table(size, ("<si><t>s%d</t></si>" % i for i in range(size)))
    write_parts(path, [("Strings", worksheet(rows))], shared_strings=strings)
    return {"Strings": table(["s%d" % last], ["text"], [["s0"], ["s%d" % middle]])}


def case_bomb(path, size=260):
    blanks = " " * (1 << 20)
    first = '<row r="1"><c r="A1" t="inlineStr"><is><t>name</t></is></c></row>'
    comment = ["<!--", "comment " * (1 << 18), "-->"]
    write_parts(path, [("Bomb", worksheet([first] + [blanks] * size)), ("Markup", worksheet([first] + comment))])
    return {}


def case_large(path, size=400000):
    styles = ['<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="%s"><cellXfs count="2">'
              '<xf numFmtId="0"/><xf numFmtId="14"/></cellXfs></styleSheet>' % MAIN_NS]
    names = ["name", "number", "day", "flag", "note", "f", "g", "h", "i", "j"]
    header = "".join('<c t="inlineStr"><is><t>%s</t></is></c>' % name for name in names)

    def rows():
        yield "<row>%s</row>" % header
        for r in range(size):
            yield ('<row><c t="s"><v>%d</v></c><c><v>%s</v></c><c s="1"><v>%d</v></c><c t="b"><v>%d</v></c>'
                   '<c t="inlineStr"><is><t>row %d</t></is></c><c><v>%d</v></c><c><v>%d.25</v></c>'
                   '<c><v>%d</v></c><c><v>-%d</v></c><c><v>%d</v></c></row>'
                   % (r, r * 1.5, 40000 + r % 3000, r % 2, r, r, r, r * 7, r, r % 97))

    strings = shared_string_table(size, ("<si><t>name %d</t></si>" % r for r in range(size)))
    write_parts(path, [("Large", worksheet(rows()))], shared_strings=strings, styles=styles)
    return {}


ONE_NAME = ['<row r="1"><c r="A1" t="inlineStr"><is><t>name</t></is></c></row>']


def case_parts(path, size=65535):
    files = 4
    write_parts(path, [("Parts", worksheet(ONE_NAME))], fillers=size - files)
    return {"Parts": table(["name"], ["text"], [])}


def case_styles(path, size=5000000):
    styles = ['<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="%s"><cellXfs count="%d">' % (MAIN_NS, size),
              *("<xf numFmtId=\"14\"/>" * 10000 for _ in range(size // 10000)),
              "<xf/>" * (size % 10000), "</cellXfs></styleSheet>"]
    write_parts(path, [("Styles", worksheet(ONE_NAME))], styles=styles)
    return {"Styles": table(["name"], ["text"], [])}


def case_zip64(path, size=70000):
    sheets = case_parts(path, size)
    with open(path, "r+b") as f:
        f.seek(-22, os.SEEK_END)
        count, directory_size, directory_offset = struct.unpack("<10xHII2x", f.read(22))
        # zipfile writes zip64 records of its own past 65,535 parts.
        f.seek(-22 - 20, os.SEEK_END)
        if f.read(4) == b"PK\x06\x07":
            f.seek(-22 - 20 - 56, os.SEEK_END)
            count, directory_size, directory_offset = struct.unpack("<32xQQQ", f.read(56))
        end = directory_offset + directory_size
        f.seek(end)
        f.truncate()
        f.write(struct.pack("<4sQHHIIQQQQ", b"PK\x06\x06", 44, 45, 45, 0, 0, count, count, directory_size,
                            directory_offset))
        f.write(struct.pack("<4sIQI", b"PK\x06\x07", 0, end, 1))
        f.write(struct.pack("<4sHHHHIIH", b"PK\x05\x06", 0, 0, 1, 1, 100, directory_offset, 0))
    return sheets


def nested(levels):
    """Chunks of empty elements nested levels deep."""
    for tag in ("<x>", "</x>"):
        for _ in range(levels // 4096):
            yield tag * 4096
        yield tag * (levels % 4096)


def case_deep(path, part, size=256):
    """The deep_PART cases."""
    made_here = {"package_rels": "_rels/.rels", "workbook": "xl/workbook.xml",
                 "workbook_rels": "xl/_rels/workbook.xml.rels"}
    parts = [*made_here, "styles", "strings", "sheet"] if part == "all" else [part]
    inside = {p: nested(size - 1) for p in parts}
    rows = ['<row r="1"><c r="A1" t="s"><v>0</v></c></row>']
    write_parts(path, [("Deep", worksheet(rows, inside.get("sheet", ())))],
                shared_strings=shared_string_table(1, ["<si><t>name</t></si>", *inside.get("strings", ())]),
                styles=style_sheet(inside.get("styles", ())),
                inside_roots={made_here[p]: inside[p] for p in parts if p in made_here})
    return {"Deep": table(["name"], ["text"], [])}


def case_long_cells(path, size=1000000):
    letters = "x" * size
    cells = {"Number": '<c r="A2"><v>%s</v></c>' % ("1" * size),
             "Date": '<c r="A2" t="d"><v>%s</v></c>' % letters,
             "Type": '<c r="A2" t="%s"><v>1</v></c>' % letters,
             "Reference": '<c r="%s"><v>1</v></c>' % letters}
    sheets = [(name, worksheet(ONE_NAME + ['<row r="2">%s</row>' % cell])) for name, cell in cells.items()]
    text = ['<row r="1"><c r="A1" t="inlineStr"><is><t>text</t></is></c></row>',
            '<row r="2"><c r="A2" t="inlineStr"><is><t>%s</t></is></c></row>' % letters]
    write_parts(path, [("Text", worksheet(text))] + sheets)
    return {"Text": table(["text"], ["text"], [[letters]])}


def case_many_names(path, size=1000000):
    def elements():
        for start in range(0, size, 4096):
            yield "".join("<n%x/>" % i for i in range(start, min(start + 4096, size)))

    write_parts(path, [("Names", worksheet(ONE_NAME, elements()))])
    return {"Names": table(["name"], ["text"], [])}


def case_long_tag(path, size=1 << 20):
    def sheet(length):
        start, end = '<c r="A2" t="inlineStr" z="', '">'
        tag = start + "x" * (length - len(start) - len(end)) + end
        return worksheet(ONE_NAME + ['<row r="2">%s<is><t>tagged</t></is></c></row>' % tag])

    write_parts(path, [("Tag", sheet(size)), ("Tag longer", sheet(size + 1))])
    return {"Tag": table(["name"], ["text"], [["tagged"]])}


def case_percent(path):
    write_parts(path, [("Percent", worksheet(ONE_NAME + ['<row r="2"><c r="A2"><v>%1</v></c></row>']))])
    return {}


def main():
    system_python.rerun()
    case, path = sys.argv[1], sys.argv[2]
    sizes = [int(sys.argv[3])] if len(sys.argv) > 3 else []
    if case.startswith("deep_"):
        sheets = case_deep(path, case[len("deep_"):], *sizes)
    else:
        sheets = globals()["case_" + case](path, *sizes)
    order = {"kinds": ["towns", "Every kind"], "gaps": ["gaps"], "date1904": ["mac"],
             "shared": ["Shared", "Second"], "names": SHEET_NAMES, "long_text": ["Shared", "Inline"],
             "unused_strings": ["Strings"], "zip64": ["Parts"]}.get(case, list(sheets))
    json.dump({"sheets": sheets, "order": order}, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
