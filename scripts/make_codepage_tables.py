#!/usr/bin/env python3
# Writes platform/text/codepage_tables.inc: the decoding tables of the single-byte
# code pages that legacy workbooks name in their CODEPAGE record, taken once
# from Python's codecs. Run from the source root; the output is committed.
import codecs
import sys

# Code page number -> Python codec name.
PAGES = [
    (367, "ascii"),
    (437, "cp437"), (737, "cp737"), (775, "cp775"), (850, "cp850"),
    (852, "cp852"), (855, "cp855"), (857, "cp857"), (858, "cp858"),
    (860, "cp860"), (861, "cp861"), (862, "cp862"), (863, "cp863"),
    (864, "cp864"), (865, "cp865"), (866, "cp866"), (869, "cp869"),
    (874, "cp874"),
    (1250, "cp1250"), (1252, "cp1252"), (1253, "cp1253"),
    (1254, "cp1254"), (1255, "cp1255"), (1256, "cp1256"), (1257, "cp1257"),
    (1258, "cp1258"),
    (10000, "mac_roman"), (10006, "mac_greek"), (10007, "mac_cyrillic"),
    (10029, "mac_latin2"), (10079, "mac_iceland"), (10081, "mac_turkish"),
    (20866, "koi8_r"), (21866, "koi8_u"),
    (28591, "latin_1"), (28592, "iso8859_2"), (28593, "iso8859_3"),
    (28594, "iso8859_4"), (28595, "iso8859_5"), (28596, "iso8859_6"),
    (28597, "iso8859_7"), (28598, "iso8859_8"), (28599, "iso8859_9"),
    (28603, "iso8859_13"), (28605, "iso8859_15"),
]


def decode(codec, byte):
    try:
        text = bytes([byte]).decode(codec)
    except UnicodeDecodeError:
        return 0xFFFD
    return ord(text) if len(text) == 1 else 0xFFFD


def main():
    out = [
        "// The single-byte code pages' decoding tables, written by scripts/make_codepage_tables.py.",
        "// Each row: the code page number, then the code point of every byte 0x00..0xFF",
        "// (0xFFFD where the code page leaves the byte undefined).",
    ]
    for number, codec in PAGES:
        codecs.lookup(codec)
        points = [decode(codec, b) for b in range(256)]
        out.append("{%d, {" % number)
        for row in range(0, 256, 8):
            out.append("  " + " ".join("0x%04X," % p for p in points[row:row + 8]))
        out.append("}},")
    path = "platform/text/codepage_tables.inc"
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(out) + "\n")
    print("wrote %s (%d code pages)" % (path, len(PAGES)), file=sys.stderr)


if __name__ == "__main__":
    main()
