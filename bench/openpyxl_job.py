"""The verification job on openpyxl, as a user would script it in Python for an .xlsx.

Usage: openpyxl_job.py REPORT REPEATS WORKBOOK...

For every workbook, REPEATS times: open it with openpyxl in read-only mode
with the cached values of formulas (read_only=True, data_only=True: the
fastest way openpyxl offers, which streams the sheets), read the form code
(Val of the Data_Adr row P_OKUD), accept it against edition A's codes, read
the two captions (Name & Val of P_FormName and P_Name), select the T_Check
rows with Result > 0 sorted by ID_Form, ID_Section, ID_Rule, ID_Check, and
append the report entry to REPORT (Windows-1251, CR LF). Prints one JSON
line per workbook with the wall and CPU time of every repetition (seconds,
measured inside the process) and, at the end, one line with the process's
peak resident memory (VmHWM, KiB).
"""

import re
import sys

import openpyxl

from job_common import run, write_entry


def col_number(letters):
    n = 0
    for ch in letters:
        n = n * 26 + ord(ch) - 64
    return n


def table(book, name):
    """Header and rows of a workbook-scope defined name that is one area on one sheet."""
    for dn in book.defined_names.definedName:
        if dn.name.lower() != name.lower() or dn.localSheetId is not None:
            continue
        sheet, ref = next(iter(dn.destinations))
        m = re.fullmatch(r"\$?([A-Z]+)\$?(\d+)(?::\$?([A-Z]+)\$?(\d+))?", ref)
        c0, r0 = col_number(m.group(1)), int(m.group(2))
        c1, r1 = (col_number(m.group(3)), int(m.group(4))) if m.group(3) else (c0, r0)
        ws = book[sheet]
        last = min(r1, ws.max_row or r1)
        rows = [list(r) for r in ws.iter_rows(min_row=r0, max_row=last, min_col=c0, max_col=c1, values_only=True)]
        return [str(h) for h in rows[0]], rows[1:]
    raise KeyError("no table " + name)


def text(value):
    if value is None:
        return ""
    if isinstance(value, float):
        return str(int(value)) if value.is_integer() else repr(value)
    return str(value)


def job(path, report):
    book, _ = write_entry(path, report, lambda p: openpyxl.load_workbook(p, read_only=True, data_only=True), table,
                          text, lambda v: isinstance(v, (int, float)))
    if book is not None:
        book.close()


def main():
    run(sys.argv[1], int(sys.argv[2]), sys.argv[3:], job)


if __name__ == "__main__":
    main()
