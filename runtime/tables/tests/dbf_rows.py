#!/usr/bin/python3
# Test helper: reads a dBase table through Python's dbf module, an
# independent reader, and prints its live rows one a line, the values
# separated by '|':
#   dbf_rows.py FILE [CODEPAGE]
# CODEPAGE (e.g. cp1251) is for files whose header names none. Values:
# NULL (also for blank text, as the engine reads it); text without trailing blanks, with '\', line breaks and '|' written
# \\, \n, \r and \|; numbers as %.15g; T or F; dates YYYY-MM-DD; date-times
# YYYY-MM-DD HH:MM:SS.mmm; bytes in hex.
import datetime
import decimal
import sys

import dbf


def cell(v):
    if v is None or v is dbf.Null:
        return "NULL"
    if isinstance(v, bool):
        return "T" if v else "F"
    if isinstance(v, (int, float, decimal.Decimal)):
        return "%.15g" % float(v)
    if isinstance(v, datetime.datetime):
        return v.strftime("%Y-%m-%d %H:%M:%S") + ".%03d" % (v.microsecond // 1000)
    if isinstance(v, datetime.date):
        return v.isoformat()
    if isinstance(v, (bytes, bytearray)):
        return bytes(v).hex() if v else "NULL"
    s = str(v).rstrip(" ")
    if not s:
        return "NULL"
    return s.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r").replace("|", "\\|")


def main():
    args = {"codepage": sys.argv[2]} if len(sys.argv) > 2 else {}
    table = dbf.Table(sys.argv[1], **args)
    table.open(dbf.READ_ONLY)
    out = []
    for record in table:
        if dbf.is_deleted(record):
            continue
        out.append("|".join(cell(v) for v in record))
    sys.stdout.write("".join(line + "\n" for line in out))


main()
