#!/usr/bin/python3
"""Writes seeds for ooxml_fuzz: every zip-based workbook given (or found in
the folders given) as its parts in the target's input form, parts separated
by NUL bytes, each "name\\ncontent"; parts that are not XML (images, binary
parts) are left out.

Usage: ooxml_seeds.py OUTDIR FILE_OR_DIR...
"""

import hashlib
import os
import sys
import zipfile

EXTENSIONS = (".xlsx", ".xlsm", ".xltx", ".xltm")


def files(args):
    for a in args:
        if os.path.isdir(a):
            for root, _, names in os.walk(a):
                for n in sorted(names):
                    if n.lower().endswith(EXTENSIONS):
                        yield os.path.join(root, n)
        elif a.lower().endswith(EXTENSIONS):
            yield a


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    count = 0
    for path in files(sys.argv[2:]):
        try:
            with zipfile.ZipFile(path) as z:
                parts = []
                for info in z.infolist():
                    if not info.filename.endswith((".xml", ".rels")) or info.file_size > (1 << 20):
                        continue
                    data = z.read(info)
                    if b"\0" in data:
                        continue
                    parts.append(info.filename.encode() + b"\n" + data)
        except Exception:
            continue  # a broken or encrypted file: no seed
        seed = b"\0".join(parts)
        with open(os.path.join(out, hashlib.sha1(seed).hexdigest()), "wb") as f:
            f.write(seed)
        count += 1
    print("%d seeds in %s" % (count, out))


if __name__ == "__main__":
    main()
