#!/usr/bin/env python3
"""Reads the waybill that the Windows desk printed to a PDF back with
poppler (pdftotext -bbox, pdffonts): the courier's paper size, every text
of placeTexts() with its top-left within half a millimetre of its point,
nothing else on the page, all in one font. Argument: the stage's signals
folder, holding waybill.pdf and waybill.json."""
import html
import json
import os
import re
import subprocess
import sys
import unicodedata

MM = 72 / 25.4
TOLERANCE = 0.5 * MM


def ideographs(text):
    # CJK fonts share a glyph between an ideograph and its Kangxi radical.
    return "".join(unicodedata.normalize("NFKC", c) if 0x2F00 <= ord(c) <= 0x2FDF else c for c in text)


def main():
    folder = sys.argv[1]
    pdf = os.path.join(folder, "waybill.pdf")
    expected = json.load(open(os.path.join(folder, "waybill.json"), encoding="utf-8"))
    out = subprocess.run(["pdftotext", "-bbox", pdf, "-"], capture_output=True, check=True, text=True).stdout
    page = re.search(r'<page width="([\d.]+)" height="([\d.]+)"', out)
    words = [(float(a), float(b), ideographs(html.unescape(t)))
             for a, b, t in re.findall(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>', out)]
    problems = []
    if not page or abs(float(page.group(1)) - expected["paperWidthMm"] * MM) > 0.5 or \
            abs(float(page.group(2)) - expected["paperHeightMm"] * MM) > 0.5:
        problems.append("paper %s, expected %s x %s mm" % (page.groups() if page else None,
                                                           expected["paperWidthMm"], expected["paperHeightMm"]))
    for p in expected["placed"]:
        x, y = p["x"] / 10 * MM, p["y"] / 10 * MM
        if not any(t == p["text"] and abs(wx - x) <= TOLERANCE and abs(wy - y) <= TOLERANCE for wx, wy, t in words):
            problems.append("%s not at %.1f,%.1f pt" % (p["text"], x, y))
    if len(words) != len(expected["placed"]):
        problems.append("%d words on the page, %d placed" % (len(words), len(expected["placed"])))
    fonts = subprocess.run(["pdffonts", pdf], capture_output=True, check=True, text=True).stdout.splitlines()[2:]
    names = {line.split()[0].split("+")[-1] for line in fonts if line.strip()}
    if len(names) != 1:
        problems.append("fonts %s, expected one" % sorted(names))
    if problems:
        print("waybill PDF:", *problems, sep="\n  ")
        print("words:", *("%s @%.1f,%.1f" % (t, x, y) for x, y, t in words), sep="\n  ")
        return 1
    print("waybill PDF: %d texts at their points in %s (printed as %s)" % (len(words), names.pop(), expected["family"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
