#!/usr/bin/env python3
"""Reads the waybill that the Windows desk printed to a PDF back with
poppler (pdftotext -bbox, pdftoppm, pdffonts): the courier's paper size,
every text of placeTexts() with its left edge within half a millimetre of
its point and its ink starting on its line (from its top to half its size
below: the glyphs' own space above them), nothing else on the page, all in
one font. The top is read from the ink because the box pdftotext gives
follows the ascent that Qt's Windows font engine writes into the PDF, which
is not the font's. Argument: the stage's signals folder, holding
waybill.pdf and waybill.json."""
import html
import json
import os
import re
import subprocess
import sys
import tempfile
import unicodedata

MM = 72 / 25.4
TOLERANCE = 0.5 * MM


# CJK fonts share a glyph between an ideograph and its radical form, which
# poppler may read back: Kangxi radicals fold under NFKC, the supplement's
# few are mapped (as tests/desk/waybills/pdf_capture.cpp does).
RADICAL_SUPPLEMENT = dict(zip("⻄⻓⻔⻉⻋⻅⻆⻘⻙⻚⻛⻜⻝⻢⻣⻤⻥⻦⻨⻩⻬⻮⻰⻳", "西长门贝车见角青韦页风飞食马骨鬼鱼鸟麦黄齐齿龙龟"))


def ideographs(text):
    return "".join(unicodedata.normalize("NFKC", c) if 0x2F00 <= ord(c) <= 0x2FDF else RADICAL_SUPPLEMENT.get(c, c)
                   for c in text)


class Ink:
    """The page rendered in grey at 288 dpi: where dark pixels are."""
    DPI = 288

    def __init__(self, pdf):
        with tempfile.TemporaryDirectory() as tmp:
            subprocess.run(["pdftoppm", "-r", str(self.DPI), "-gray", "-singlefile", pdf, os.path.join(tmp, "p")],
                           check=True)
            data = open(os.path.join(tmp, "p.pgm"), "rb").read()
        magic, size, depth, self.pixels = data.split(b"\n", 3)
        self.width, self.height = map(int, size.split())

    def top(self, x0, x1, y0, y1):
        s = self.DPI / 72
        for row in range(max(0, int(y0 * s)), min(self.height, int(y1 * s))):
            line = self.pixels[row * self.width + int(x0 * s): row * self.width + int(x1 * s)]
            if any(b < 128 for b in line):
                return row / s
        return None


def main():
    folder = sys.argv[1]
    pdf = os.path.join(folder, "waybill.pdf")
    expected = json.load(open(os.path.join(folder, "waybill.json"), encoding="utf-8"))
    out = subprocess.run(["pdftotext", "-bbox", pdf, "-"], capture_output=True, check=True, text=True).stdout
    page = re.search(r'<page width="([\d.]+)" height="([\d.]+)"', out)
    words = [(float(a), float(b), float(c), ideographs(html.unescape(t)))
             for a, b, c, t in re.findall(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>', out)]
    problems = []
    if not page or abs(float(page.group(1)) - expected["paperWidthMm"] * MM) > 0.5 or \
            abs(float(page.group(2)) - expected["paperHeightMm"] * MM) > 0.5:
        problems.append("paper %s, expected %s x %s mm" % (page.groups() if page else None,
                                                           expected["paperWidthMm"], expected["paperHeightMm"]))
    ink = Ink(pdf)
    for p in expected["placed"]:
        x, y, size = p["x"] / 10 * MM, p["y"] / 10 * MM, p["pt"]
        word = next((w for w in words if w[3] == p["text"] and abs(w[0] - x) <= TOLERANCE), None)
        if not word:
            problems.append("%s not at x %.1f pt" % (p["text"], x))
            continue
        top = ink.top(word[0], word[2], y - TOLERANCE, y + 1.3 * size)
        if top is None or not (y - TOLERANCE <= top <= y + 0.5 * size):
            problems.append("%s: ink from %s pt, its line from %.1f pt (%d pt)" % (p["text"], top, y, size))
    if len(words) != len(expected["placed"]):
        problems.append("%d words on the page, %d placed" % (len(words), len(expected["placed"])))
    fonts = subprocess.run(["pdffonts", pdf], capture_output=True, check=True, text=True).stdout.splitlines()[2:]
    names = {line.split()[0].split("+")[-1] for line in fonts if line.strip()}
    if len(names) != 1:
        problems.append("fonts %s, expected one" % sorted(names))
    if problems:
        print("waybill PDF:", *problems, sep="\n  ")
        print("words:", *("%s @%.1f,%.1f" % (t, x, y) for x, y, _, t in words), sep="\n  ")
        return 1
    print("waybill PDF: %d texts at their points in %s (asked for as %s)" % (len(words), names.pop(), expected["family"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
