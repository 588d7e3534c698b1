"""Reads the generated dBase tables back with Python's dbf module, a reader
independent of this project's table engine: each file must open, carry the
fields of its layout with their types and sizes, and hold as many rows as
its CSV source with the same values, text in the stored text form (no
rows for the empty templates).

Usage: check_with_dbf.py SOURCE_DIR BINARY_DIR
"""
import csv
import os
import re
import sys

import dbf

source, binary = sys.argv[1], sys.argv[2]


def read_layouts():
    """The fields of every table of the layout files: "table NAME" starts a
    table, a line "NAME:TYPE[:SIZE[:DEC]] [plain]" is a field; the lines of
    tests, merge keys and seed rows are passed over."""
    layouts, current = {}, None
    folder = os.path.join(source, "common/layouts")
    for file in sorted(os.listdir(folder)):
        with open(os.path.join(folder, file), encoding="utf-8") as f:
            for line in f:
                words = line.split()
                words = words[:next((i for i, w in enumerate(words) if w.startswith("#")), len(words))]
                if not words or words[0] in ("test", "merge", "rebuild", "row"):
                    continue
                if words[0] == "table":
                    current = words[1].upper()
                    layouts[current] = []
                else:
                    layouts[current].append(words[0].split(":"))
    return layouts


def csv_rows(folder, table):
    path = os.path.join(folder, os.path.splitext(table)[0] + ".csv")
    with open(path, encoding="utf-8", newline="") as f:
        return list(csv.reader(f))


STORED = [("ї", "#"), ("Ї", "°"), ("є", "ї"), ("Є", "Ї"), ("І", "Ў"), ("і", "ў"),
          ("’", "$92"), ("`", "$91"), ("'", "$27")]


def stored(text):
    for plain, kept in STORED:
        text = text.replace(plain, kept)
    return text


def same(cell, value, kind):
    if cell == "":
        return value is None or (isinstance(value, str) and value.strip() == "")
    if kind == "C":
        return value.rstrip() == stored(cell)
    if kind in "NF":
        return value is not None and abs(float(value) - float(cell)) < 1e-12
    if kind == "D":
        return value is not None and value.isoformat() == cell
    return False


failures = []
layouts = read_layouts()
folders = [
    (os.path.join(binary, "dist/EmptyDbf"), None),
    (os.path.join(binary, "demo/NSI"), os.path.join(source, "demo/NSI")),
    (os.path.join(binary, "demo/DEMO"), os.path.join(source, "demo/DEMO")),
]
for folder, csv_folder in folders:
    names = sorted(os.listdir(folder))
    if not names:
        failures.append(f"{folder}: no tables")
    for name in names:
        path = os.path.join(folder, name)
        if os.path.isdir(path):
            continue  # DOZVIL (Paradox) and FILES (pictures)
        if name.upper().endswith(".DB"):
            continue  # Paradox: read back by pxlib in the generated-tables test
        layout = layouts.get(name.upper())
        if layout is None:
            failures.append(f"{path}: not in the layout files")
            continue
        table = dbf.Table(path)  # code page from the file header
        table.open(dbf.READ_ONLY)
        try:
            got = [table.field_info(n) for n in table.field_names]
            if [n.upper() for n in table.field_names] != [f[0] for f in layout]:
                failures.append(f"{path}: fields {table.field_names}")
                continue
            for info, want in zip(got, layout):
                kind = chr(info.field_type)
                if kind != want[1]:
                    failures.append(f"{path}: {want[0]} has type {kind}, not {want[1]}")
                if kind in "CN" and info.length != int(want[2]):
                    failures.append(f"{path}: {want[0]} has size {info.length}, not {want[2]}")
                if kind == "N" and info.decimal != (int(want[3]) if len(want) > 3 else 0):
                    failures.append(f"{path}: {want[0]} has {info.decimal} decimals")
            rows = csv_rows(csv_folder, name) if csv_folder else [[]]
            if len(table) != len(rows) - 1:
                failures.append(f"{path}: {len(table)} rows, not {len(rows) - 1}")
                continue
            kinds = {f[0]: f[1] for f in layout}
            for number, (record, row) in enumerate(zip(table, rows[1:]), start=1):
                for field, cell in zip(rows[0], row):
                    value = record[field.lower()]
                    if not same(cell, value, kinds[field]):
                        failures.append(f"{path}: row {number} {field} is {value!r}, not {cell!r}")
        finally:
            table.close()

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
