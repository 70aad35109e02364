#!/usr/bin/env python3
"""Prints what openpyxl reads from an .xlsx file, as JSON: every sheet with
its name, size, column widths and cells (type and value). A reader written
elsewhere, so that tests judge the files by what a spreadsheet program sees."""
import datetime
import json
import sys

import openpyxl


def describe(cell):
    v = cell.value
    if v is None:
        return None
    if isinstance(v, datetime.datetime):
        return ["date", v.strftime("%Y-%m-%d %H:%M:%S")]
    if isinstance(v, bool):
        return ["bool", str(v)]
    if isinstance(v, (int, float)):
        return ["number", repr(float(v))]
    return ["text", str(v)]


def main(path):
    book = openpyxl.load_workbook(path)
    sheets = []
    for ws in book.worksheets:
        cells = {}
        for row in ws.iter_rows():
            for cell in row:
                d = describe(cell)
                if d is not None:
                    cells[cell.coordinate] = d + [cell.number_format]
        widths = {k: v.width for k, v in ws.column_dimensions.items() if v.customWidth}
        sheets.append({"name": ws.title, "maxRow": ws.max_row, "maxColumn": ws.max_column,
                       "cells": cells, "widths": widths})
    json.dump(sheets, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
