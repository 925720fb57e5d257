#pragma once
// The order list as the agent sees it, taken out of the view (its columns
// and rows in the order shown, hidden columns left out), and written as a
// CSV file or an .xls workbook.
#include <QList>
#include <QString>
#include <QStringList>

#include "desk/orders/spreadsheet_engine.h"

class QAbstractItemView;
class QHeaderView;

namespace desk {

struct ListTable {
  QStringList titles;
  QList<QStringList> rows;
  QList<int> numberColumns;  // indexes into titles: amounts, summable in a spreadsheet
};

// What goes out of the view beyond what it shows.
struct TableChoice {
  bool selectedOnly = false;  // the selected rows (in view order), else every row
  QList<int> alsoColumns;     // model columns written even when hidden, after the shown ones
  QList<int> numberColumns;   // model columns whose cells are amounts
};

// The order list's extra export columns (address, courier, tracking
// number) and its amount columns.
TableChoice orderExportColumns();

// The texts of the view's model in its row order, the columns its header
// shows (not hidden, not of width 0) in their visual order, then
// `choice.alsoColumns` not shown.
ListTable shownTable(const QAbstractItemView& view, const QHeaderView& header, const TableChoice& choice = {});

// Rows of the view that are selected (whole rows or any cell of them).
int selectedRowCount(const QAbstractItemView& view);

// UTF-8 with a byte order mark (so a spreadsheet reads the Chinese right),
// CR LF after every record; a field with a comma, a quote or a line break
// is quoted and its quotes doubled (RFC 4180).
QByteArray csvText(const ListTable& table);

// The whole file or nothing: written beside the target and renamed.
bool writeCsv(const ListTable& table, const QString& path);

// The most rows an Excel 97-2003 sheet holds, the titles' row among them.
inline constexpr int kXlsMaxRows = 65536;

// A sheet named "订单": titles in row 1, the rows below, every cell a text
// but the number columns' amounts. False when the table does not fit a
// sheet or the engine failed.
bool writeXls(const ListTable& table, const QString& path, SpreadsheetEngine& engine);

}  // namespace desk
