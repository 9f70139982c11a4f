#!/usr/bin/env python3
# Runs the Linux and the Windows zumt-verify (the latter under wine) on every
# workbook below the given folders, one run per workbook, and checks that
# both write the same report and the same JSON and end with the same code.
#
#   compare_reports.py --linux build/zumt-verify --windows build-win32/zumt-verify.exe
#                      [--wine /usr/lib/wine/wine] [--jobs N] [--work DIR] FOLDER...
#
# The Windows program is given Windows paths (drive Z:, which wine maps to
# the Linux root, and backslashes) and its output is read back with the
# Linux paths in their place. The report's date and time lines and the
# JSON's run time are left out of the comparison, since they differ from
# one run to the next. Exit code 0 when every workbook gives the same, 1
# when some differ (each one shown), 2 when a program cannot be run.
import argparse
import concurrent.futures
import difflib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

WORKBOOK_EXTENSIONS = {".xls", ".xlt", ".xlsx", ".xlsm", ".xltx", ".xltm", ".ods", ".ots"}
# Lines of the report (Windows-1251) whose ends are the clock's.
CLOCK_LINES = re.compile(r"^(Дата: |Проверка завершена: ).*$", re.M)


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def workbooks(folders):
    found = []
    for folder in folders:
        for dirpath, dirnames, filenames in os.walk(folder):
            dirnames.sort()
            for name in sorted(filenames):
                if os.path.splitext(name)[1].lower() in WORKBOOK_EXTENSIONS:
                    found.append(os.path.abspath(os.path.join(dirpath, name)))
    return found


def run(command, folder, env=None):
    os.makedirs(folder, exist_ok=True)
    done = subprocess.run(command, cwd=folder, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=300)
    def read(name):
        try:
            with open(os.path.join(folder, name), "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None
    return done.returncode, read("report.txt"), read("report.json"), done.stderr


def normalised(code, report, document, native_path, shown_path):
    """The outcome as text, with shown_path written as native_path and the clock left out."""
    text = [f"exit code {code}"]
    if report is None:
        text.append("(no report)")
    else:
        body = report.decode("cp1251", errors="backslashreplace").replace(shown_path, native_path)
        text.extend(CLOCK_LINES.sub(r"\1<clock>", body).split("\n"))
    if document is None:
        text.append("(no JSON)")
    else:
        try:
            outcome = json.loads(document)
        except ValueError as e:
            text.append(f"(JSON unreadable: {e})")
        else:
            if isinstance(outcome.get("summary"), dict):
                outcome["summary"].pop("seconds", None)
            body = json.dumps(outcome, ensure_ascii=False, indent=1, sort_keys=True)
            # The path as JSON writes it (backslashes doubled).
            shown = json.dumps(shown_path, ensure_ascii=False)[1:-1]
            native = json.dumps(native_path, ensure_ascii=False)[1:-1]
            text.extend(body.replace(shown, native).split("\n"))
    return text


def compare(workbook, index, args, work):
    folder = os.path.join(work, str(index))
    options = ["--report", "report.txt", "--json", "report.json", "--jobs", "1"]
    linux = run([args.linux] + options + [workbook], os.path.join(folder, "linux"))
    shown = windows_path(workbook)
    windows = run([args.wine, args.windows] + options + [shown], os.path.join(folder, "windows"))
    expected = normalised(linux[0], linux[1], linux[2], workbook, workbook)
    got = normalised(windows[0], windows[1], windows[2], workbook, shown)
    if expected == got:
        shutil.rmtree(folder, ignore_errors=True)
        return None
    diff = difflib.unified_diff(expected, got, "linux", "windows", lineterm="", n=1)
    lines = list(diff)[:40]
    if windows[3]:
        lines.append("windows stderr: " + windows[3].decode("utf-8", "backslashreplace")[:400])
    return workbook + "\n" + "\n".join(lines)


def help_fault(args):
    """What is wrong with the Windows program's --help, or None: it must
    describe the report's place as Windows has it, not as Linux does."""
    done = subprocess.run([args.wine, args.windows, "--help"], stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=300)
    text = done.stdout.decode("utf-8", "replace")
    if done.returncode != 0 or "%LOCALAPPDATA%\\ZUMT-A\\Errors.txt" not in text or "XDG" in text:
        return f"--help (exit {done.returncode}) does not describe the Windows report place:\n{text}"
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--linux", required=True)
    parser.add_argument("--windows", required=True)
    parser.add_argument("--wine", default=shutil.which("wine") or "wine")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--work", help="folder for the runs' files (kept where they differ)")
    parser.add_argument("folders", nargs="+")
    args = parser.parse_args()
    for program in (args.linux, args.windows):
        if not os.path.isfile(program):
            print(f"{program}: no such program", file=sys.stderr)
            return 2
    args.linux = os.path.abspath(args.linux)
    args.windows = os.path.abspath(args.windows)
    work = args.work or tempfile.mkdtemp(prefix="zumt-compare-")
    files = workbooks(args.folders)
    if not files:
        print("no workbooks below " + " ".join(args.folders), file=sys.stderr)
        return 2
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        differences = [d for d in pool.map(lambda p: compare(p[1], p[0], args, work), enumerate(files))
                       if d is not None]
    fault = help_fault(args)
    if fault:
        differences.append(fault)
    for d in differences:
        print(d + "\n")
    print(f"{len(files)} workbooks, {len(differences)} differ"
          + (f" (runs kept in {work})" if differences else ""))
    if not differences and not args.work:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
