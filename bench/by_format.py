"""Whole processes per format: ours recomputing, ours trusting the stored outcomes, the bytes' floor and the peers.

Usage: by_format.py ZUMT_VERIFY CORPUS_DIR [FORM]

FORM (default form_1400k, the 3,000-check form of CORPUS_DIR/sizes) is
taken in each of its formats (.xls, .xlsx, .ods) and copied 20 times; each
side runs over the 20 copies of one format, one reader at a time:

  recomputed   zumt-verify --jobs 1 FILES: the job as it runs by default,
               every formula behind the two tables computed again
  stored       zumt-verify --jobs 1 --stored-outcomes FILES: what the files
               store is trusted, as before recomputation existed
  floor        .xls: cat FILES > /dev/null, merely reading the bytes;
               .xlsx/.ods: unzip -p of exactly the parts the stored job needs
               (the workbook, its relationships, the shared strings, the
               styles and the two tables' sheets; content.xml and the
               manifest), one unzip process per file, into /dev/null
  floor+       the same for the parts the recomputed job reads as well (every
               sheet the formulas reach; settings.xml)
  xlrd         .xls: python3 xlrd_job.py (interpreter start-up included)
  openpyxl     .xlsx: python3 openpyxl_job.py (likewise)
  SheetJS      every format: node node/sheetjs_job.js (likewise)

The sides take turns round by round; each figure is the median of its rounds,
wall clock and CPU time (user + system of the child and what it waited for).
Then the ratios the targets speak of: recomputed / stored, ours / floor and
the peers / ours. "peak MB" is our process's peak resident memory over the
20 copies (/usr/bin/time, the median of three runs).

Environment: FORMAT_ROUNDS (default 11; the peers min(3, that)),
BENCH_SKIP_SHEETJS=1, BENCH_SKIP_PEERS=1.
"""

import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import zipfile

from whole_process import ms, run

HERE = os.path.dirname(os.path.abspath(__file__))
COPIES = 20
FORMATS = ("xls", "xlsx", "ods")
REL_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def xlsx_parts(path):
    """The parts the stored job reads, and those every sheet adds."""
    with zipfile.ZipFile(path) as z:
        workbook = z.read("xl/workbook.xml").decode("utf-8")
        rels = z.read("xl/_rels/workbook.xml.rels").decode("utf-8")
        names = set(z.namelist())
    targets = dict(re.findall(r'<Relationship [^>]*?Id="([^"]+)"[^>]*?Target="([^"]+)"', rels))
    targets.update({i: t for t, i in re.findall(r'<Relationship [^>]*?Target="([^"]+)"[^>]*?Id="([^"]+)"', rels)})
    sheets = {}
    for tag in re.findall(r"<sheet [^>]*/>", workbook):
        name = re.search(r'name="([^"]+)"', tag).group(1)
        rid = re.search(r'r:id="([^"]+)"', tag).group(1)
        target = targets[rid].lstrip("/")
        sheets[name] = target if target.startswith("xl/") else "xl/" + target
    wanted = set()
    for table in ("Data_Adr", "T_Check"):
        m = re.search(r'<definedName [^>]*name="%s"[^>]*>\'?([^\'!]+)\'?!' % table, workbook)
        if m:
            wanted.add(sheets[m.group(1)])
    base = [p for p in ("xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/sharedStrings.xml", "xl/styles.xml")
            if p in names]
    return base + sorted(wanted), base + sorted(sheets.values())


def ods_parts(path):
    with zipfile.ZipFile(path) as z:
        names = set(z.namelist())
    stored = [p for p in ("META-INF/manifest.xml", "content.xml") if p in names]
    return stored, stored + (["settings.xml"] if "settings.xml" in names else [])


def floor_command(fmt, files, parts):
    if fmt == "xls":
        return ["cat", *files]
    script = 'for f in "$@"; do unzip -p "$f" %s; done > /dev/null' % " ".join("'%s'" % p for p in parts)
    return ["sh", "-c", script, "floor", *files]


def sides_for(fmt, verify, files, work, rounds):
    peers = min(3, rounds)
    sides = [
        ("recomputed", [verify, "--jobs", "1", "--report", os.path.join(work, "r.txt"), *files], rounds),
        ("stored", [verify, "--jobs", "1", "--stored-outcomes", "--report", os.path.join(work, "s.txt"), *files],
         rounds),
    ]
    if fmt == "xls":
        sides.append(("floor", floor_command(fmt, files, None), rounds))
    else:
        stored, recomputed = (xlsx_parts if fmt == "xlsx" else ods_parts)(files[0])
        sides.append(("floor", floor_command(fmt, files, stored), rounds))
        sides.append(("floor+", floor_command(fmt, files, recomputed), rounds))
    if os.environ.get("BENCH_SKIP_PEERS") != "1":
        if fmt == "xls":
            sides.append(("xlrd", ["/usr/bin/python3", os.path.join(HERE, "xlrd_job.py"),
                                   os.path.join(work, "xlrd.txt"), "1", *files], peers))
        if fmt == "xlsx":
            sides.append(("openpyxl", ["/usr/bin/python3", os.path.join(HERE, "openpyxl_job.py"),
                                       os.path.join(work, "openpyxl.txt"), "1", *files], peers))
        if os.environ.get("BENCH_SKIP_SHEETJS") != "1":
            sides.append(("SheetJS", [os.environ.get("NODE", "node"), os.path.join(HERE, "node", "sheetjs_job.js"),
                                      os.path.join(work, "node.txt"), "1", *files], peers))
    return sides


def peak_kb(cmd, times=3):
    """The median peak resident memory (KB) of `cmd`, as /usr/bin/time reports
    it: a child of this interpreter would count the interpreter's pages that
    it held between fork and exec."""
    peaks = []
    with tempfile.NamedTemporaryFile("r") as out:
        for _ in range(times):
            subprocess.run(["/usr/bin/time", "-f", "%M", "-o", out.name, *cmd], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, check=False)
            out.seek(0)
            peaks.append(int(out.read().split()[-1]))
    return statistics.median(peaks)


def measure(sides):
    times = {name: ([], []) for name, _, _ in sides}
    for r in range(max(n for _, _, n in sides)):
        for name, cmd, n in sides:
            if r < n:
                wall, cpu = run(cmd)
                times[name][0].append(wall)
                times[name][1].append(cpu)
    return {name: (statistics.median(w), statistics.median(c), len(w)) for name, (w, c) in times.items()}


def main():
    verify, corpus = sys.argv[1], sys.argv[2]
    form = sys.argv[3] if len(sys.argv) > 3 else "form_1400k"
    rounds = int(os.environ.get("FORMAT_ROUNDS", "11"))
    results = {}
    load_before = os.getloadavg()
    for fmt in FORMATS:
        source = os.path.join(corpus, "sizes", "%s.%s" % (form, fmt))
        work = tempfile.mkdtemp(prefix="zumt-format-")
        try:
            files = []
            for i in range(COPIES):
                files.append(os.path.join(work, "form_%02d.%s" % (i + 1, fmt)))
                shutil.copyfile(source, files[-1])
            sides = sides_for(fmt, verify, files, work, rounds)
            run(["cat", *files])  # the page cache
            peaks = {name: peak_kb(cmd) for name, cmd, _ in sides if name in ("recomputed", "stored")}
            results[fmt] = (os.path.getsize(source), measure(sides), peaks)
        finally:
            shutil.rmtree(work, ignore_errors=True)
    load_after = os.getloadavg()

    print()
    print("Per format, whole processes over %d copies of %s, one reader (--jobs 1); load average %.1f before, "
          "%.1f after, on %d cores" % (COPIES, form, load_before[0], load_after[0], os.cpu_count()))
    head = ("format", "side", "runs", "wall ms", "CPU ms", "per doc ms", "CPU/stored", "peak MB")
    widths = (6, 10, 5, 9, 9, 10, 10, 8)
    line = lambda row: "  ".join(str(c).rjust(w) for c, w in zip(row, widths))
    print(line(head))
    for fmt, (size, med, peaks) in results.items():
        stored_cpu = med["stored"][1]
        for name, (wall, cpu, n) in med.items():
            peak = "%.2f" % (peaks[name] / 1024) if name in peaks else ""
            print(line((fmt, name, n, ms(wall), ms(cpu), ms(wall / COPIES), "%.2f" % (cpu / stored_cpu), peak)))
    print()
    print("Ratios (wall clock medians; CPU time in brackets)")
    for fmt, (size, med, _) in results.items():
        r, s, f = med["recomputed"], med["stored"], med["floor"]
        parts = ["recomputed/stored %.2f (%.2f)" % (r[0] / s[0], r[1] / s[1]),
                 "stored/floor %.2f (%.2f)" % (s[0] / f[0], s[1] / max(f[1], 1e-9))]
        if "floor+" in med:
            g = med["floor+"]
            parts.append("recomputed/floor+ %.2f (%.2f)" % (r[0] / g[0], r[1] / max(g[1], 1e-9)))
        for peer in ("xlrd", "openpyxl", "SheetJS"):
            if peer in med:
                parts.append("%s/recomputed %.0f, %s/stored %.0f" % (peer, med[peer][0] / r[0], peer,
                                                                      med[peer][0] / s[0]))
        print("  %s (%.2f MB): %s" % (fmt, size / 2**20, "; ".join(parts)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
