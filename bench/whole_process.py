"""Whole processes side by side: zumt-verify against cat, xlrd and SheetJS on 20 copies of one form.

Usage: whole_process.py ZUMT_VERIFY CORPUS_DIR [FORM]

FORM (default form_1400k, the 3,000-check form of CORPUS_DIR/sizes) is
copied 20 times into a temporary folder, and each side runs over the 20
files as one process, as an administrator would run it:

  cat          cat FILES > /dev/null: merely reading the bytes
  zumt-verify  zumt-verify --report TMP/Errors.txt FILES (reading on every core)
  --jobs 1     the same with one reader: the documents read one after the other
  xlrd         python3 xlrd_job.py TMP/xlrd.txt 1 FILES (interpreter start-up included)
  SheetJS      node node/sheetjs_job.js TMP/node.txt 1 FILES (likewise)

and "start-up" is zumt-verify --help, a process that checks nothing. The
sides take turns round by round, so that a machine whose load changes
during the run weighs on all of them alike; each time is the median of its
rounds (wall clock, and CPU time from the kernel's accounting of the child).
The load average before and after is printed: on a shared machine, compare
the CPU times. Then the targets: zumt-verify at most 1.3x cat, at least 40x
faster than xlrd and 200x faster than SheetJS, start-up under 5 ms.

Environment: WHOLE_ROUNDS (default 31; xlrd runs min(5, that), SheetJS
min(3, that)), BENCH_SKIP_SHEETJS=1, BENCH_SKIP_XLRD=1.
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
COPIES = 20


def run(cmd):
    """Wall and CPU seconds of one process; its output goes to /dev/null."""
    t0 = time.perf_counter()
    child = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - t0
    child.returncode = os.waitstatus_to_exitcode(status)
    err = child.stderr.read()
    child.stderr.close()
    if child.returncode not in (0, 1):
        raise SystemExit("failed (%d): %s\n%s" % (child.returncode, " ".join(cmd[:4]), err.decode(errors="replace")))
    return wall, usage.ru_utime + usage.ru_stime


def ms(seconds):
    return "%.1f" % (seconds * 1000) if seconds >= 0.01 else "%.2f" % (seconds * 1000)


def main():
    verify, corpus = sys.argv[1], sys.argv[2]
    form = sys.argv[3] if len(sys.argv) > 3 else "form_1400k"
    source = os.path.join(corpus, "sizes", form + ".xls")
    rounds = int(os.environ.get("WHOLE_ROUNDS", "31"))
    work = tempfile.mkdtemp(prefix="zumt-whole-")
    try:
        files = []
        for i in range(COPIES):
            files.append(os.path.join(work, "form_%02d.xls" % (i + 1)))
            shutil.copyfile(source, files[-1])
        sides = [
            ("cat", ["cat", *files], rounds),
            ("zumt-verify", [verify, "--report", os.path.join(work, "Errors.txt"), *files], rounds),
            ("--jobs 1", [verify, "--jobs", "1", "--report", os.path.join(work, "Errors1.txt"), *files], rounds),
            ("start-up", [verify, "--help"], rounds),
        ]
        if os.environ.get("BENCH_SKIP_XLRD") != "1":
            sides.append(("xlrd", ["/usr/bin/python3", os.path.join(HERE, "xlrd_job.py"),
                                   os.path.join(work, "xlrd.txt"), "1", *files], min(5, rounds)))
        if os.environ.get("BENCH_SKIP_SHEETJS") != "1":
            sides.append(("SheetJS", [os.environ.get("NODE", "node"), os.path.join(HERE, "node", "sheetjs_job.js"),
                                      os.path.join(work, "node.txt"), "1", *files], min(3, rounds)))

        # Warm the page cache and check that our run recognises every copy.
        subprocess.run(["cat", *files], stdout=subprocess.DEVNULL, check=True)
        out = subprocess.run(sides[1][1], capture_output=True, text=True)
        if out.returncode not in (0, 1) or "неизвестных: 0" not in out.stdout:
            raise SystemExit("zumt-verify did not recognise every copy:\n" + out.stdout + out.stderr)

        load_before = os.getloadavg()
        times = {name: ([], []) for name, _, _ in sides}
        for r in range(rounds):
            for name, cmd, n in sides:
                if r < n:
                    wall, cpu = run(cmd)
                    times[name][0].append(wall)
                    times[name][1].append(cpu)
        load_after = os.getloadavg()
    finally:
        shutil.rmtree(work, ignore_errors=True)

    med = {name: (statistics.median(w), statistics.median(c), min(w)) for name, (w, c) in times.items()}
    size = os.path.getsize(source)
    print()
    print("Whole processes over %d copies of %s (%.2f MB each, %.1f MB in all); load average "
          "%.1f before, %.1f after, on %d cores" % (COPIES, form, size / 2**20, COPIES * size / 2**20,
                                                      load_before[0], load_after[0], os.cpu_count()))
    head = ("side", "runs", "wall ms", "min ms", "CPU ms", "wall/ours", "CPU/ours")
    widths = (12, 5, 9, 9, 9, 10, 9)
    line = lambda row: "  ".join(str(c).rjust(w) for c, w in zip(row, widths))
    print(line(head))
    ours_wall, ours_cpu, _ = med["zumt-verify"]
    for name, _, _ in sides:
        wall, cpu, low = med[name]
        print(line((name, len(times[name][0]), ms(wall), ms(low), ms(cpu), "%.2f" % (wall / ours_wall),
                    "%.2f" % (cpu / ours_cpu) if ours_cpu else "-")))

    print()
    print("Targets (wall clock medians; CPU time in brackets)")
    cat_wall, cat_cpu, _ = med["cat"]

    def target(text, ok):
        print("  [%s] %s" % ("met" if ok else "MISSED", text))

    target("zumt-verify / cat = %.2f <= 1.3 (CPU %.2f)" % (ours_wall / cat_wall, ours_cpu / max(cat_cpu, 1e-9)),
           ours_wall / cat_wall <= 1.3)
    if "xlrd" in med:
        target("xlrd / zumt-verify = %.0f >= 40 (CPU %.0f)" % (med["xlrd"][0] / ours_wall, med["xlrd"][1] / ours_cpu),
               med["xlrd"][0] / ours_wall >= 40)
    if "SheetJS" in med:
        target("SheetJS / zumt-verify = %.0f >= 200 (CPU %.0f)" % (
            med["SheetJS"][0] / ours_wall, med["SheetJS"][1] / ours_cpu), med["SheetJS"][0] / ours_wall >= 200)
    target("start-up %s ms < 5 ms" % ms(med["start-up"][0]), med["start-up"][0] < 0.005)
    return 0


if __name__ == "__main__":
    sys.exit(main())
