#pragma once
// What the tests need to look at a delivery note from outside: the saved
// workbook as another program reads it, and the spreadsheet processes left.
#include <QJsonObject>
#include <QString>

namespace desk::test {

// The first sheet of an .xls as read by xlrd (delivery_note_read_xls.py):
// {"cells": {"B2": {"type", "value", "format", ...}}, "merged", "widths",
// "names", "sheet", "sheets"}. Empty object when it cannot be read.
QJsonObject readWorkbook(const QString& path);

// Running processes whose command line mentions `text` (a private profile
// directory names the soffice processes of one test).
int processesMentioning(const QString& text);

// The first bytes of every .xls (an OLE2 compound file).
bool isCompoundFile(const QString& path);

}  // namespace desk::test
