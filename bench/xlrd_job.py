"""The verification job on xlrd, as a user would script it in Python.

Usage: xlrd_job.py [--on-demand] REPORT REPEATS WORKBOOK...

For every workbook, REPEATS times: open it, read the form code (Val of the
Data_Adr row P_OKUD), accept it against edition A's codes, read the two
captions (Name & Val of P_FormName and P_Name), select the T_Check rows with
Result > 0 sorted by ID_Form, ID_Section, ID_Rule, ID_Check, and append the
report entry to REPORT (Windows-1251, CR LF). Prints one JSON line per
workbook with the wall and CPU time of every repetition (seconds, measured
inside the process, so interpreter start-up is not counted) and, at the end, one line
with the process's peak resident memory (VmHWM, KiB).

By default the workbook is opened as a plain script would open it
(open_workbook loads every sheet); --on-demand loads only the sheets that
the two tables live on, the best that xlrd offers for this job.
"""

import sys

import xlrd

from job_common import run, write_entry


def table(book, name):
    """Header and rows of a defined name that is one area on one sheet."""
    for key, names in book.name_map.items():
        if key.lower() == name.lower():
            sheet, rlo, rhi, clo, chi = names[0].area2d()
            rows = [sheet.row_values(r, clo, chi) for r in range(rlo, min(rhi, sheet.nrows))]
            return [str(h) for h in rows[0]], rows[1:]
    raise KeyError("no table " + name)


def text(value):
    if isinstance(value, float):
        return str(int(value)) if value.is_integer() else repr(value)
    return str(value)


def job(path, report, on_demand):
    book, code = write_entry(path, report, lambda p: xlrd.open_workbook(p, on_demand=on_demand), table, text,
                             lambda v: isinstance(v, float))
    if code > "0" and on_demand:
        book.release_resources()


def main():
    args = sys.argv[1:]
    on_demand = args[:1] == ["--on-demand"]
    if on_demand:
        args = args[1:]
    run(args[0], int(args[1]), args[2:], lambda path, report: job(path, report, on_demand))


if __name__ == "__main__":
    main()
