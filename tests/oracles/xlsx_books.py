"""Excel workbooks (.xlsx) written by outside writers, for the workbook reader's tests.

Usage: xlsx_books.py CASE PATH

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
"""

import datetime
import json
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


def main():
    system_python.rerun()
    case, path = sys.argv[1], sys.argv[2]
    sheets = globals()["case_" + case](path)
    order = {"kinds": ["towns", "Every kind"], "gaps": ["gaps"], "date1904": ["mac"],
             "shared": ["Shared", "Second"], "names": SHEET_NAMES}.get(case, [])
    json.dump({"sheets": sheets, "order": order}, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
