#!/usr/bin/env python3
# Writes a zip of a folder for Windows users: names outside ASCII (the
# manual's Cyrillic name) are stored in the OEM code page 866, which the
# Windows shell's own zip folders use to read names without the UTF-8 flag,
# and again in UTF-8 in an Info-ZIP Unicode Path field (0x7075), which
# 7-Zip, Info-ZIP's unzip and newer unpackers prefer.
#
#   windows_zip.py OUT.zip ROOT FOLDER   (packs ROOT/FOLDER as FOLDER/...)
import os
import struct
import sys
import time
import zipfile
import zlib


class OemZipInfo(zipfile.ZipInfo):
    def _encodeFilenameFlags(self):
        try:
            return self.filename.encode("ascii"), self.flag_bits
        except UnicodeEncodeError:
            return self.filename.encode("cp866"), self.flag_bits & ~0x800


def entry(name, is_folder, path):
    info = OemZipInfo(name, date_time=time.localtime(os.stat(path).st_mtime)[:6])
    if not name.isascii():
        oem = name.encode("cp866")
        utf8 = name.encode("utf-8")
        info.extra = struct.pack("<HHBI", 0x7075, 5 + len(utf8), 1, zlib.crc32(oem)) + utf8
    info.external_attr = ((0o40755 if is_folder else 0o100644) << 16) | (0x10 if is_folder else 0)
    info.compress_type = zipfile.ZIP_DEFLATED
    return info


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    out, root, folder = sys.argv[1:]
    with zipfile.ZipFile(out, "w") as z:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, folder)):
            dirnames.sort()
            relative = os.path.relpath(dirpath, root).replace(os.sep, "/")
            z.writestr(entry(relative + "/", True, dirpath), b"")
            for name in sorted(filenames):
                path = os.path.join(dirpath, name)
                with open(path, "rb") as f:
                    z.writestr(entry(relative + "/" + name, False, path), f.read())
    return 0


if __name__ == "__main__":
    sys.exit(main())
