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

import datetime
import json
import re
import sys
import time

import openpyxl

ACCEPTED = "#0606024#0606021#0606020#0606026#0000001#0000002#0609552#0609535#0609549#"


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


def now_time():
    t = datetime.datetime.now()
    return "%d:%02d:%02d" % (t.hour, t.minute, t.second)


def job(path, report):
    lines = ["Файл: " + path, "Дата: " + datetime.date.today().strftime("%d.%m.%Y") + "   " + now_time()]
    code = ""
    book = None
    try:
        book = openpyxl.load_workbook(path, read_only=True, data_only=True)
        head, rows = table(book, "Data_Adr")
        ie, nm, vl = head.index("ID_Element"), head.index("Name"), head.index("Val")
        code = next(text(r[vl]) for r in rows if r[ie] == "P_OKUD")
        if "#" + code + "#" not in ACCEPTED:
            code = "0"
    except Exception:
        code = ""
    if code > "0":
        for element in ("P_FormName", "P_Name"):
            lines.append(next((text(r[nm]) + text(r[vl]) for r in rows if r[ie] == element), ""))
        head, rows = table(book, "T_Check")
        cols = [head.index(c) for c in ("ID_Form", "ID_Section", "ID_Rule", "ID_Check", "Name", "Result")]
        failed = [r for r in rows if isinstance(r[cols[5]], (int, float)) and r[cols[5]] > 0]
        failed.sort(key=lambda r: tuple(r[c] for c in cols[:4]))
        lines += [text(r[cols[4]]) for r in failed] or ["Ошибки в документе не найдены."]
    else:
        lines += ["*" * 66, "***      Ошибка №1: Неизвестный документ!!!      ***", "*" * 66]
    lines += ["Проверка завершена: " + now_time() + ".", "", "", ""]
    with open(report, "ab") as f:
        f.write("".join(line + "\r\n" for line in lines).encode("cp1251", "replace"))
    if book is not None:
        book.close()


def peak_kib():
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def main():
    report, repeats, paths = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    open(report, "wb").close()
    for path in paths:
        times, cpu = [], []
        for _ in range(repeats):
            c0, t0 = time.process_time(), time.perf_counter()
            job(path, report)
            times.append(time.perf_counter() - t0)
            cpu.append(time.process_time() - c0)
        print(json.dumps({"file": path, "times": times, "cpu": cpu}), flush=True)
    print(json.dumps({"peak_kib": peak_kib()}), flush=True)


if __name__ == "__main__":
    main()
