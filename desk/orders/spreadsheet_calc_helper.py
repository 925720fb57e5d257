"""Drives a running LibreOffice Calc over UNO for the desk's spreadsheet engine.

One JSON request per line on stdin, one JSON answer per line on stdout:
  {"op": "connect", "pipe": NAME, "timeout": SECONDS}
  {"op": "new"}
  {"op": "open", "path": PATH}
  {"op": "set", "cell": "B2", "text": TEXT}
  {"op": "texts", "cell": "A1", "rows": [[TEXT, ...], ...], "numbers": [COLUMN, ...]}
  {"op": "sheet", "name": TEXT}
  {"op": "image", "cell": "D2", "path": PNG, "width": MM, "height": MM}
  {"op": "close"}
  {"op": "save", "path": PATH}
  {"op": "quit"}
answered {"ok": true} or {"ok": false, "error": TEXT}. Paths and texts are
data only: nothing read here is ever run, evaluated or handed to a shell.
The desk starts soffice itself; this script only talks to it.
"""

import json
import re
import sys
import time

CELL_NAME = re.compile(r"^([A-Z]{1,3})([1-9][0-9]{0,6})$")
PLAIN_NUMBER = re.compile(r"^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\s*$")
GENERAL_FORMAT = 0
NEVER_EXECUTE = 0  # com.sun.star.document.MacroExecMode
NO_UPDATE = 0  # com.sun.star.document.UpdateDocMode


def cell_position(name):
    match = CELL_NAME.match(name)
    if not match:
        raise ValueError("not a cell name: %r" % name)
    column = 0
    for letter in match.group(1):
        column = column * 26 + ord(letter) - ord("A") + 1
    return column - 1, int(match.group(2)) - 1


class CalcSession:
    def __init__(self):
        self.uno = None
        self.context = None
        self.desktop = None
        self.documents = []
        self.current = None
        self.sheet = None
        self.formatter = None

    def _property(self, name, value):
        from com.sun.star.beans import PropertyValue

        prop = PropertyValue()
        prop.Name = name
        prop.Value = value
        return prop

    def _url(self, path):
        return self.uno.systemPathToFileUrl(path)

    def connect(self, pipe, timeout):
        import uno

        self.uno = uno
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        deadline = time.monotonic() + timeout
        url = "uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe
        while True:
            try:
                self.context = resolver.resolve(url)
                break
            except Exception:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.02)
        self.desktop = self.context.ServiceManager.createInstanceWithContext(
            "com.sun.star.frame.Desktop", self.context)

    def _make_current(self, document):
        self.documents.append(document)
        self._current_again(document)

    def _current_again(self, document):
        self.current = document
        self.sheet = document.Sheets.getByIndex(0)
        self.formatter = None

    def new_workbook(self):
        self._make_current(self.desktop.loadComponentFromURL(
            "private:factory/scalc", "_blank", 0, (self._property("Hidden", True),)))

    def open_workbook(self, path):
        # A workbook may carry macros and links to elsewhere: neither runs.
        document = self.desktop.loadComponentFromURL(
            self._url(path), "_blank", 0,
            (self._property("Hidden", True), self._property("ReadOnly", True),
             self._property("MacroExecutionMode", NEVER_EXECUTE),
             self._property("UpdateDocMode", NO_UPDATE)))
        if document is None:
            raise RuntimeError("cannot open: %s" % path)
        if not hasattr(document, "Sheets"):
            document.close(True)
            raise RuntimeError("not a spreadsheet: %s" % path)
        self._make_current(document)

    def _typed_format(self, text):
        # Typing a date or a percentage into a General cell also gives the
        # cell that format; setFormula alone leaves it General.
        if self.formatter is None:
            self.formatter = self.context.ServiceManager.createInstanceWithContext(
                "com.sun.star.util.NumberFormatter", self.context)
            self.formatter.attachNumberFormatsSupplier(self.current)
        try:
            return self.formatter.detectNumberFormat(GENERAL_FORMAT, text)
        except Exception:
            return GENERAL_FORMAT

    def set_cell(self, name, text):
        column, row = cell_position(name)
        cell = self.sheet.getCellByPosition(column, row)
        if text.startswith("="):
            # What a customer typed into a shop form is never run as a formula.
            cell.setString(text)
            return
        cell.setFormula(text)
        # Only a text with a digit can read as a date, time or percentage;
        # the others need no more round trips.
        if PLAIN_NUMBER.match(text) or not any(c.isdigit() for c in text):
            return
        if cell.getType().value != "VALUE":
            return
        typed = self._typed_format(text)
        if typed != GENERAL_FORMAT and cell.NumberFormat == GENERAL_FORMAT:
            cell.NumberFormat = typed

    def _two_decimals(self):
        formats = self.current.getNumberFormats()
        locale = self.uno.createUnoStruct("com.sun.star.lang.Locale")
        key = formats.queryKey("0.00", locale, False)
        return key if key != -1 else formats.addNew("0.00", locale)

    def set_texts(self, name, rows, numbers=()):
        column, row = cell_position(name)
        width = max((len(r) for r in rows), default=0)
        if width == 0:
            return
        numbers = {n for n in numbers if 0 <= n < width}

        if len(rows) == 1 and width == 1 and not numbers:
            # One cell, perhaps the first of merged ones, which a data array
            # cannot be set on.
            self.sheet.getCellByPosition(column, row).setString(str(rows[0][0]))
            return
        # Strings in a data array are texts: nothing is read as a number,
        # a date or a formula. A number column's plain numbers go in as
        # floats, so a spreadsheet can sum them.
        def value(offset, text):
            text = str(text)
            return float(text) if offset in numbers and PLAIN_NUMBER.match(text) else text

        block = tuple(tuple(value(i, t) for i, t in enumerate(r)) + ("",) * (width - len(r)) for r in rows)
        self.sheet.getCellRangeByPosition(column, row, column + width - 1, row + len(rows) - 1).setDataArray(block)
        if numbers:
            key = self._two_decimals()
            for offset in numbers:
                self.sheet.getCellRangeByPosition(column + offset, row, column + offset,
                                                  row + len(rows) - 1).NumberFormat = key

    def close_current(self):
        document = self.documents.pop()
        try:
            document.close(True)
        finally:
            if self.documents:
                self._current_again(self.documents[-1])
            else:
                self.current = None
                self.sheet = None
                self.formatter = None

    def place_image(self, name, path, width, height):
        from com.sun.star.awt import Size

        column, row = cell_position(name)
        cell = self.sheet.getCellByPosition(column, row)
        provider = self.context.ServiceManager.createInstanceWithContext(
            "com.sun.star.graphic.GraphicProvider", self.context)
        graphic = provider.queryGraphic((self._property("URL", self._url(path)),))
        shape = self.current.createInstance("com.sun.star.drawing.GraphicObjectShape")
        shape.Graphic = graphic
        self.sheet.DrawPage.add(shape)
        shape.setPosition(cell.Position)
        shape.setSize(Size(int(width * 100), int(height * 100)))  # hundredths of a millimetre
        shape.Anchor = cell

    def save(self, path):
        self.current.storeToURL(self._url(path), (
            self._property("FilterName", "MS Excel 97"), self._property("Overwrite", True)))

    def quit(self):
        for document in self.documents:
            try:
                document.close(True)
            except Exception:
                pass
        self.documents = []
        self.current = None
        if self.desktop is not None:
            try:
                self.desktop.terminate()
            except Exception:
                # The bridge drops while soffice goes away.
                pass
            self.desktop = None

    def run(self, request):
        op = request.get("op")
        if op == "connect":
            self.connect(str(request["pipe"]), float(request.get("timeout", 30)))
        elif op == "new":
            self.new_workbook()
        elif op == "open":
            self.open_workbook(str(request["path"]))
        elif op == "set":
            if self.sheet is None:
                raise RuntimeError("no workbook")
            self.set_cell(str(request["cell"]), str(request["text"]))
        elif op == "texts":
            if self.sheet is None:
                raise RuntimeError("no workbook")
            rows = request["rows"]
            if not isinstance(rows, list) or not all(isinstance(r, list) for r in rows):
                raise ValueError("rows is not a list of lists")
            numbers = request.get("numbers", [])
            if not isinstance(numbers, list) or not all(isinstance(n, int) for n in numbers):
                raise ValueError("numbers is not a list of column offsets")
            self.set_texts(str(request["cell"]), rows, numbers)
        elif op == "sheet":
            if self.sheet is None:
                raise RuntimeError("no workbook")
            self.sheet.Name = str(request["name"])
        elif op == "image":
            if self.sheet is None:
                raise RuntimeError("no workbook")
            self.place_image(str(request["cell"]), str(request["path"]), float(request["width"]),
                             float(request["height"]))
        elif op == "close":
            if self.current is None:
                raise RuntimeError("no workbook")
            self.close_current()
        elif op == "save":
            if self.current is None:
                raise RuntimeError("no workbook")
            self.save(str(request["path"]))
        elif op == "quit":
            self.quit()
        else:
            raise ValueError("unknown request: %r" % op)
        return op


def answer(stream, ok, error=""):
    reply = {"ok": ok}
    if error:
        reply["error"] = error
    stream.write(json.dumps(reply) + "\n")
    stream.flush()


def main():
    stdin = open(sys.stdin.fileno(), "r", encoding="utf-8", errors="replace", closefd=False)
    stdout = open(sys.stdout.fileno(), "w", encoding="utf-8", closefd=False)
    session = CalcSession()
    for line in stdin:
        if not line.strip():
            continue
        op = None
        try:
            request = json.loads(line)
            if not isinstance(request, dict):
                raise ValueError("request is not an object")
            op = session.run(request)
            answer(stdout, True)
        except Exception as error:
            answer(stdout, False, "%s: %s" % (type(error).__name__, error))
        if op == "quit":
            return
    # The desk went away without saying quit: leave no soffice behind.
    session.quit()


if __name__ == "__main__":
    main()
