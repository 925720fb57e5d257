"""Prints the first sheet of an .xls workbook as JSON, read with xlrd.

    /usr/bin/python3 delivery_note_read_xls.py BOOK.xls

A reader that shares no code with LibreOffice, so the tests see what another
program sees: each cell's type, value, number format, font and borders, the
merged ranges, column widths and the defined names (print area).
"""

import json
import sys

import xlrd

TYPES = {
    xlrd.XL_CELL_EMPTY: "empty",
    xlrd.XL_CELL_TEXT: "text",
    xlrd.XL_CELL_NUMBER: "number",
    xlrd.XL_CELL_DATE: "date",
    xlrd.XL_CELL_BOOLEAN: "boolean",
    xlrd.XL_CELL_ERROR: "error",
    xlrd.XL_CELL_BLANK: "blank",
}


def cell_name(row, column):
    letters = ""
    column += 1
    while column:
        column, rest = divmod(column - 1, 26)
        letters = chr(ord("A") + rest) + letters
    return "%s%d" % (letters, row + 1)


def style(book, xf_index):
    xf = book.xf_list[xf_index]
    font = book.font_list[xf.font_index]
    border = xf.border
    return {
        "format": book.format_map[xf.format_key].format_str,
        "font": font.name,
        "height": font.height,
        "weight": font.weight,
        "align": xf.alignment.hor_align,
        "borders": [border.top_line_style, border.bottom_line_style,
                    border.left_line_style, border.right_line_style],
        "background": xf.background.pattern_colour_index,
    }


def area(name):
    """A defined name's cell range as "A1:F40", or its formula text."""
    try:
        _, row_low, row_high, column_low, column_high = name.area2d()
        return "%s:%s" % (cell_name(row_low, column_low), cell_name(row_high - 1, column_high - 1))
    except Exception:
        return str(name.formula_text)


def main():
    book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
    sheet = book.sheet_by_index(0)
    cells = {}
    for row in range(sheet.nrows):
        for column in range(sheet.ncols):
            cell = sheet.cell(row, column)
            if cell.ctype == xlrd.XL_CELL_EMPTY:
                continue
            entry = {"type": TYPES[cell.ctype], "value": cell.value}
            entry.update(style(book, cell.xf_index))
            cells[cell_name(row, column)] = entry
    merged = sorted("%s:%s" % (cell_name(r0, c0), cell_name(r1 - 1, c1 - 1))
                    for r0, r1, c0, c1 in sheet.merged_cells)
    widths = {cell_name(0, c)[:-1]: info.width for c, info in sorted(sheet.colinfo_map.items()) if c < sheet.ncols}
    heights = {str(r + 1): info.height for r, info in sorted(sheet.rowinfo_map.items())}
    names = {name.name: area(name) for name in book.name_obj_list}
    print(json.dumps({
        "sheet": sheet.name,
        "sheets": book.nsheets,
        "cells": cells,
        "merged": merged,
        "widths": widths,
        "heights": heights,
        "names": names,
    }, ensure_ascii=False, default=str))


if __name__ == "__main__":
    main()
