"""Checks the built spreadsheet templates and TEMPLATE.INI of a program
folder with xlrd, an independent reader (no office server):

  check_templates.py TEMPLATE_DIR [OTHER_TEMPLATE_DIR...]

For every template: the descriptor sheet (sheet 1) as the table engine reads
it (docgen/genrep.h) fits the table sheet (sheet 2): bands are one row inside
the sheet without merged cells, the fields of a band stand in its row, the
fields of a later block below every earlier band, totals (a single
underline) only in bands and with their row under the band, every cell a
field fills is empty; the caption cell holds the table's caption alone on the
table's first row (after the title in the proposal tables, whose permit
route blanks the title and searches the caption after it), and the title
page has none; no "{" of a source's placeholder is left; the cells of the
codes stored as text with leading zeros, and only those, have the text
number format "@" (what the engine puts there stays text: "001"). Table 11.1 has the
layout its routine widens. TEMPLATE.INI is UTF-8 with the byte-order mark and
holds the 23 descriptions of the document list. Further folders must hold
the same files byte for byte.
"""
import os
import sys

import xlrd

TEMPLATES = [
    "title", "t2_1", "t4_1", "t4_2", "t4_", "t5_1", "t5_2", "t5_3", "t6_1", "t6_2", "t6_", "t6_3", "t6_4",
    "t6_5", "t6_6", "t7_1", "t8_1", "t8_11", "t9_1", "t9_", "t9", "t9_2", "t9__", "t9_T", "t10_1", "t10_2",
    "t11_1", "t11_", "t12_1", "t12_", "t12_T", "t13_1", "t13_2",
]

# The caption of each template's table: "Таблиця " and the number of the
# workbook it writes; the technological-standards tables have their own.
CAPTIONS = {
    "title": None, "t2_1": "2.1", "t4_1": "4.1", "t4_2": "4.2", "t4_": "4.2", "t5_1": "5.1", "t5_2": "5.2",
    "t5_3": "5.3", "t6_1": "6.1", "t6_2": "6.2", "t6_": "6.2", "t6_3": "6.3", "t6_4": "6.4", "t6_5": "6.5",
    "t6_6": "6.6", "t7_1": "7.1", "t8_1": "8.1", "t8_11": "8.1", "t9_1": "9.1", "t9_": "9.2", "t9": "9.2",
    "t9_2": "9.2", "t9__": "9.2", "t9_T": "9.X(ТН)", "t10_1": "10.1", "t10_2": "10.2", "t11_1": "11.1",
    "t11_": "11.1", "t12_1": "12.1", "t12_": "12.1", "t12_T": "12.1(ТН)", "t13_1": "13.1", "t13_2": "13.2",
}

MAIN = "Пропозиції щодо дозволених обсягів викидів забруднюючих речовин, які віднесені до основних джерел викидів"
OTHER = "Пропозиції щодо дозволених обсягів викидів забруднюючих речовин, які віднесені до інших джерел викидів"
# Tables whose title stands before the caption on the first row.
TITLE_FIRST = {"t9_1": MAIN, "t9_": OTHER, "t9": OTHER, "t9_2": OTHER}

# TEMPLATE.INI's keys, the 23 table documents of the generator's list.
INI_KEYS = [
    "title.xlt", "t2_1.xlt", "t4_1.xlt", "t4_2.xlt", "t5_1.xlt", "t5_2.xlt", "t5_3.xlt", "t6_1.xlt", "t6_2.xlt",
    "t6_3.xlt", "t6_4.xlt", "t6_5.xlt", "t6_6.xlt", "t7_1.xlt", "t8_1.xlt", "t9_1.xlt", "t9_2.xlt", "t10_1.xlt",
    "t10_2.xlt", "t11_1.xlt", "t12_1.xlt", "t13_1.xlt", "t13_2.xlt",
]

# The fields stored as text with leading zeros ("001"): their cells have the
# text number format, so that the engine puts them as text.
TEXT_FIELDS = {"CODE_PUS"}

faults = []


def fault(name, what):
    faults.append("%s: %s" % (name, what))


def text(sheet, r, c):
    """A cell's text, "" for an empty cell or one beyond the sheet (r, c from 0)."""
    if r >= sheet.nrows or c >= sheet.ncols:
        return ""
    cell = sheet.cell(r, c)
    if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
        return ""
    if cell.ctype == xlrd.XL_CELL_NUMBER:
        return repr(cell.value)
    return str(cell.value)


def integer(sheet, r, c):
    """A descriptor number (r, c from 1), as the engine reads it: empty is 0."""
    if r - 1 >= sheet.nrows or c - 1 >= sheet.ncols:
        return 0
    cell = sheet.cell(r - 1, c - 1)
    if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
        return 0
    if cell.ctype != xlrd.XL_CELL_NUMBER or cell.value != int(cell.value):
        raise ValueError("(%d, %d) is no whole number: %r" % (r, c, cell.value))
    return int(cell.value)


def underlined(book, sheet, r, c):
    if r - 1 >= sheet.nrows or c - 1 >= sheet.ncols:
        return False
    xf = book.xf_list[sheet.cell(r - 1, c - 1).xf_index]
    return book.font_list[xf.font_index].underline_type == 1


def number_format(book, sheet, r, c):
    xf = book.xf_list[sheet.cell_xf_index(r - 1, c - 1)]
    return book.format_map[xf.format_key].format_str


def read_descriptor(name, book):
    desc = book.sheet_by_index(0)
    n = integer(desc, 1, 2)
    if not 0 <= n <= 45:
        fault(name, "N = %d" % n)
        return []
    blocks = []
    for k in range(n):
        r = integer(desc, 1, k + 3)
        b = {"row": r, "count": integer(desc, r, 2), "kind": integer(desc, r, 3), "fields": []}
        if b["kind"] == 1:
            b["band"] = tuple(integer(desc, r, c) for c in (4, 5, 6, 7))
        elif b["kind"] != 0:
            fault(name, "block %d has kind %d" % (k, b["kind"]))
        if not 1 <= b["count"] <= 255:
            fault(name, "block %d has %d fields" % (k, b["count"]))
        for j in range(1, b["count"] + 1):
            f = {
                "name": text(desc, r + j - 1, 0),
                "row": integer(desc, r + j, 2),
                "col": integer(desc, r + j, 3),
                "group": integer(desc, r + j, 4) if b["kind"] == 1 else 0,
                "totals": underlined(book, desc, r + j, 1),
            }
            b["fields"].append(f)
        blocks.append(b)
    # The descriptor rows of the blocks do not overlap.
    used = set()
    for k, b in enumerate(blocks):
        rows = set(range(b["row"], b["row"] + b["count"] + 1))
        if b["row"] < 2 or rows & used:
            fault(name, "block %d at descriptor row %d overlaps another" % (k, b["row"]))
        used |= rows
    # No other name cell is underlined.
    for r in range(1, desc.nrows + 1):
        if underlined(book, desc, r, 1) and not any(
                b["row"] < r <= b["row"] + b["count"] and b["kind"] == 1 for b in blocks):
            fault(name, "descriptor cell A%d is underlined outside a band" % r)
    return blocks


def merged_at(table, r, c):
    """The merged area (rlo, rhi, clo, chi) holding the cell (from 0), if any."""
    for area in table.merged_cells:
        rlo, rhi, clo, chi = area
        if rlo <= r < rhi and clo <= c < chi:
            return area
    return None


def check_template(name, path):
    book = xlrd.open_workbook(path, formatting_info=True)
    if [s.name for s in book.sheets()] != ["Опис", "Таблиця"]:
        fault(name, "sheets %s" % [s.name for s in book.sheets()])
        return
    table = book.sheet_by_index(1)
    blocks = read_descriptor(name, book)
    ncols = table.ncols

    field_cells = set()
    for k, b in enumerate(blocks):
        if b["kind"] == 1:
            f1, c1, f2, c2 = b["band"]
            if f1 != f2 or c1 != 1 or c2 != ncols or not 1 <= f1 <= table.nrows:
                fault(name, "block %d: band %s in a sheet of %d rows, %d columns" % (k, b["band"], table.nrows, ncols))
            for c in range(c1 - 1, c2):
                if merged_at(table, f1 - 1, c):
                    fault(name, "block %d: merged cell in its band row %d" % (k, f1))
        for j, f in enumerate(b["fields"]):
            where = "block %d field %s" % (k, f["name"])
            if not f["name"].replace("_", "").isalnum() or not f["name"].isascii():
                fault(name, "%s: bad name" % where)
            if not (1 <= f["row"] <= table.nrows and 1 <= f["col"] <= ncols):
                fault(name, "%s at (%d, %d) outside the table" % (where, f["row"], f["col"]))
                continue
            if b["kind"] == 1:
                if f["row"] != b["band"][0]:
                    fault(name, "%s in row %d, outside its band row %d" % (where, f["row"], b["band"][0]))
                if abs(f["group"]) > b["count"]:
                    fault(name, "%s: group option %d" % (where, f["group"]))
                if f["totals"] and text(table, f["row"], f["col"] - 1):
                    fault(name, "%s: its totals cell holds %r" % (where, text(table, f["row"], f["col"] - 1)))
            elif f["totals"]:
                fault(name, "%s: totals outside a band" % where)
            if text(table, f["row"] - 1, f["col"] - 1):
                fault(name, "%s: its cell holds %r" % (where, text(table, f["row"] - 1, f["col"] - 1)))
            if (f["name"] in TEXT_FIELDS) != (number_format(book, table, f["row"], f["col"]) == "@"):
                fault(name, "%s: number format %r" % (where, number_format(book, table, f["row"], f["col"])))
            field_cells.add((f["row"], f["col"]))
        # Later blocks below every earlier band.
        if b["kind"] == 1:
            for later in blocks[k + 1:]:
                for f in later["fields"]:
                    if f["row"] <= b["band"][0]:
                        fault(name, "field %s of a later block above band row %d" % (f["name"], b["band"][0]))

    # No placeholder is left on either sheet.
    for sheet in book.sheets():
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                if "{" in text(sheet, r, c):
                    fault(name, "%s!%d,%d holds %r" % (sheet.name, r + 1, c + 1, text(sheet, r, c)))

    # The caption.
    texts = [(r, c, text(table, r, c)) for r in range(table.nrows) for c in range(ncols) if text(table, r, c)]
    captions = [(r, c, t) for r, c, t in texts if t.startswith("Таблиця")]
    want = CAPTIONS[name]
    if want is None:
        if captions:
            fault(name, "the title page has a caption %r" % (captions,))
    else:
        caption = "Таблиця " + want
        if [t for _, _, t in captions] != [caption]:
            fault(name, "captions %r, want %r alone" % ([t for _, _, t in captions], caption))
        elif captions[0][0] != 0:
            fault(name, "the caption stands in row %d" % (captions[0][0] + 1))
        else:
            first_row = [(c, t) for r, c, t in texts if r == 0]
            if name in TITLE_FIRST:
                if first_row != [(first_row[0][0], TITLE_FIRST[name]), (captions[0][1], caption)]:
                    fault(name, "first row %r, want the title then the caption" % (first_row,))
            elif first_row != [(captions[0][1], caption)]:
                fault(name, "first row %r, want the caption alone" % (first_row,))
        if any(caption in t for r, c, t in texts if (r, c) != captions[0][:2]):
            fault(name, "another cell holds the caption's text")

    if name == "t11_1":
        check_t11(name, book, blocks, table)


def check_t11(name, book, blocks, table):
    """The layout the table 11.1 routine widens one column per quarter."""
    if len(blocks) != 1 or blocks[0]["row"] != 2 or blocks[0]["kind"] != 1:
        fault(name, "block 0 is a band described in row 2")
        return
    b = blocks[0]
    fields = [(f["name"], f["row"], f["col"]) for f in b["fields"]]
    if fields != [("DodPK", 7, 1), ("Poch", 7, 2), ("kvartal1", 7, 3)]:
        fault(name, "fields %r" % fields)
    if b["band"] != (7, 1, 7, 3):
        fault(name, "band %r" % (b["band"],))
    # Quarter column 3: its heading rows 3 to 6 with the quarter in row 4
    # and the year in row 6 written by the routine.
    if not text(table, 2, 2) or text(table, 3, 2) or not text(table, 4, 2) or text(table, 5, 2):
        fault(name, "quarter heading %r" % [text(table, r, 2) for r in range(2, 6)])
    for r in range(2, 7):
        if merged_at(table, r, 2):
            fault(name, "quarter column 3 is merged in row %d" % (r + 1))
    if table.nrows > 7 and any(text(table, r, 0) for r in range(7, table.nrows)):
        fault(name, "column 1 holds text below the band")


def check_ini(path):
    data = open(path, "rb").read()
    if not data.startswith(b"\xef\xbb\xbf"):
        fault("TEMPLATE.INI", "no UTF-8 byte-order mark")
    lines = data[3:].decode("utf-8").split("\r\n")
    if lines[-1] != "" or any("\n" in line for line in lines):
        fault("TEMPLATE.INI", "lines do not end in CR LF")
    lines = [line for line in lines if line]
    if lines[0] != "[INFO]" or any(line.startswith("[") for line in lines[1:]):
        fault("TEMPLATE.INI", "sections %r" % [line for line in lines if line.startswith("[")])
    keys = [line.split("=", 1)[0] for line in lines[1:]]
    if keys != INI_KEYS:
        fault("TEMPLATE.INI", "keys %r" % keys)
    for line in lines[1:]:
        value = line.split("=", 1)[1] if "=" in line else ""
        if len(value.strip()) < 20:
            fault("TEMPLATE.INI", "a short description: %r" % line)


def main():
    folders = sys.argv[1:]
    first = folders[0]
    names = sorted(os.listdir(first))
    want = sorted([t + ".xlt" for t in TEMPLATES] + ["TEMPLATE.INI"])
    # The text-document templates (.dot, .rtf) have tests of their own.
    extra = [n for n in names if n not in want and not n.endswith((".dot", ".rtf"))]
    if [n for n in want if n not in names] or extra:
        fault(first, "holds %r" % names)
    for t in TEMPLATES:
        path = os.path.join(first, t + ".xlt")
        if os.path.exists(path):
            check_template(t, path)
    check_ini(os.path.join(first, "TEMPLATE.INI"))
    for other in folders[1:]:
        for n in want:
            a, b = os.path.join(first, n), os.path.join(other, n)
            if not os.path.exists(b) or open(a, "rb").read() != open(b, "rb").read():
                fault(other, "%s differs from %s" % (n, a))
    for f in faults:
        print(f)
    print("%d templates checked, %d faults" % (len(TEMPLATES), len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
