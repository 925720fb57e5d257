#!/usr/bin/env python3
"""Runs gbk_table of the Linux build (ICU) and of the Windows build (code
page 936, under Wine: the emulator command follows) and compares their files byte for byte; on a
difference, names the first few inputs that differ and both answers."""
import struct
import subprocess
import sys
import tempfile
import os


def records(data):
    out = {}
    i = 0
    while i < len(data):
        index, n = struct.unpack_from("<II", data, i)
        count = n & 0x7FFFFFFF
        units = struct.unpack_from("<%dI" % count, data, i + 8)
        out[index] = (units, bool(n & 0x80000000))
        i += 8 + 4 * count
    return out


def describe(index):
    if index < 0x100:
        return "byte %02X" % index
    if index < 0x20000:
        return "bytes %04X" % (index - 0x100)
    if index < 0x30000:
        return "U+%04X" % (index - 0x20000)
    return "UTF-8 text %d" % (index - 0x30000)


def main():
    linux_tool, windows_tool, emulator = sys.argv[1], sys.argv[2], sys.argv[3:]
    with tempfile.TemporaryDirectory() as tmp:
        linux_out, windows_out = os.path.join(tmp, "linux.bin"), os.path.join(tmp, "windows.bin")
        subprocess.run([linux_tool, linux_out], check=True)
        subprocess.run(emulator + [os.path.abspath(windows_tool), windows_out], check=True)
        a, b = open(linux_out, "rb").read(), open(windows_out, "rb").read()
    if a == b:
        print("GBK tables equal: %d bytes, %d records" % (len(a), len(records(a))))
        return 0
    ra, rb = records(a), records(b)
    differing = [k for k in sorted(set(ra) | set(rb)) if ra.get(k) != rb.get(k)]
    print("GBK tables differ in %d of %d records" % (len(differing), len(ra)))
    for k in differing[:20]:
        show = lambda r: "missing" if r is None else "%s%s" % (
            " ".join("%04X" % u for u in r[0]), " exact" if r[1] else " replaced")
        print("  %s: ICU %s, Windows %s" % (describe(k), show(ra.get(k)), show(rb.get(k))))
    return 1


if __name__ == "__main__":
    sys.exit(main())
