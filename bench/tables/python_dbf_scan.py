#!/usr/bin/python3
# Times a sequential scan of the benchmark's dBase table with Python's dbf
# module, for the side-by-side figure: run bench_tables first.
import os, sys, time
import dbf

path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.environ.get("TMPDIR", "/tmp"), "bench_tables_100k.dbf")
t = dbf.Table(path)
t.open()
start = time.perf_counter()
rows = 0
total = 0.0
for r in t:
    if r.qty is not None:
        total += r.qty
    rows += 1
secs = time.perf_counter() - start
print("python dbf: %d rows in %.3f s = %.0f rows/s" % (rows, secs, rows / secs))
