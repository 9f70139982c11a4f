"""What the Python jobs share: the report entry of one document and the timing loop around it.

Each job brings its own library's way to open a workbook and read a defined
name as (header, rows); the verification itself (form code, captions,
failed checks sorted by their four keys, the entry in Windows-1251 with
CR LF) is written once, here, as a user of either library would script it.
"""

import datetime
import json
import time

ACCEPTED = "#0606024#0606021#0606020#0606026#0000001#0000002#0609552#0609535#0609549#"


def now_time():
    t = datetime.datetime.now()
    return "%d:%02d:%02d" % (t.hour, t.minute, t.second)


def write_entry(path, report, open_book, table, text, numeric):
    """Appends the report entry of one workbook; returns the book (None when
    it could not be opened) and the form code as the entry took it."""
    lines = ["Файл: " + path, "Дата: " + datetime.date.today().strftime("%d.%m.%Y") + "   " + now_time()]
    code = ""
    book = None
    try:
        book = open_book(path)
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
        failed = [r for r in rows if numeric(r[cols[5]]) and r[cols[5]] > 0]
        failed.sort(key=lambda r: tuple(r[c] for c in cols[:4]))
        lines += [text(r[cols[4]]) for r in failed] or ["Ошибки в документе не найдены."]
    else:
        lines += ["*" * 66, "***      Ошибка №1: Неизвестный документ!!!      ***", "*" * 66]
    lines += ["Проверка завершена: " + now_time() + ".", "", "", ""]
    with open(report, "ab") as f:
        f.write("".join(line + "\r\n" for line in lines).encode("cp1251", "replace"))
    return book, code


def peak_kib():
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def run(report, repeats, paths, job):
    """Empties REPORT, runs job(path, report) REPEATS times per workbook and
    prints one JSON line per workbook with the wall and CPU time of every
    repetition, then one with the process's peak resident memory."""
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
