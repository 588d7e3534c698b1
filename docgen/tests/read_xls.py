"""Prints an Excel 97-2003 workbook as text, read by xlrd (not by the office
server that wrote it): one block per sheet, "== name" (with " (hidden)" for a
hidden sheet), then one line per row up to the last row in use, the cells
separated by "|" (trailing empty cells left out; whole numbers without a
decimal point, texts with line feeds as "\\n"). The last line tells whether
the file carries a macro project.

With --formats each cell also shows its font (b bold, u underline), whether
it has borders (x) and its number format, and each row its height, the
merged areas that start in it and its notes: for comparing two files made in
different ways.

Usage: read_xls.py [--formats] file.xls
"""
import sys

import olefile
import xlrd


def cell_text(cell):
    if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
        return ""
    if cell.ctype == xlrd.XL_CELL_NUMBER:
        v = cell.value
        return str(int(v)) if v == int(v) and abs(v) < 1e15 else repr(v)
    if cell.ctype == xlrd.XL_CELL_TEXT:
        return cell.value.replace("\n", "\\n")
    if cell.ctype == xlrd.XL_CELL_ERROR:
        return "#ERR" + str(cell.value)
    return repr(cell.value)


def main():
    args = sys.argv[1:]
    formats = "--formats" in args
    path = [a for a in args if not a.startswith("--")][0]
    book = xlrd.open_workbook(path, formatting_info=formats)
    out = []
    for sheet in book.sheets():
        out.append("== " + sheet.name + (" (hidden)" if sheet.visibility else ""))
        merges = {}
        if formats:
            for r1, r2, c1, c2 in sheet.merged_cells:
                merges.setdefault(r1, []).append("%d:%dx%d" % (c1 + 1, c2 - c1, r2 - r1))
        for r in range(sheet.nrows):
            cells = []
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                text = cell_text(cell)
                if formats:
                    xf = book.xf_list[cell.xf_index]
                    font = book.font_list[xf.font_index]
                    border = xf.border
                    lines = (border.top_line_style, border.bottom_line_style, border.left_line_style,
                             border.right_line_style)
                    text += "{%s%s%s%s}" % ("b" if font.weight >= 700 else "", "u" if font.underline_type else "",
                                            "x" if any(lines) else "", xf.format_key)
                cells.append(text)
            while cells and cells[-1] in ("", "{0}"):
                cells.pop()
            line = "|".join(cells)
            if formats:
                notes = ["%d:%s" % (c + 1, n.text) for (nr, c), n in sorted(sheet.cell_note_map.items()) if nr == r]
                if notes:
                    line += " notes " + ",".join(notes)
                info = sheet.rowinfo_map.get(r)
                line = "[%s%s] " % (info.height if info else "-", " " + ",".join(merges[r]) if r in merges else "") + line
            out.append(line)
    ole = olefile.OleFileIO(path)
    macros = any(e[0] in ("_VBA_PROJECT_CUR", "_VBA_PROJECT") for e in ole.listdir(streams=True, storages=True))
    out.append("macros: " + ("yes" if macros else "no"))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
