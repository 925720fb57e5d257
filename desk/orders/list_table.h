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
};

// The texts of the view's model in its row order, the columns its header
// shows (not hidden, not of width 0) in their visual order.
ListTable shownTable(const QAbstractItemView& view, const QHeaderView& header);

// UTF-8 with a byte order mark (so a spreadsheet reads the Chinese right),
// CR LF after every record; a field with a comma, a quote or a line break
// is quoted and its quotes doubled (RFC 4180).
QByteArray csvText(const ListTable& table);

// The whole file or nothing: written beside the target and renamed.
bool writeCsv(const ListTable& table, const QString& path);

// The most rows an Excel 97-2003 sheet holds, the titles' row among them.
inline constexpr int kXlsMaxRows = 65536;

// Titles in row 1, the rows below, every cell a text. False when the table
// does not fit a sheet or the engine failed.
bool writeXls(const ListTable& table, const QString& path, SpreadsheetEngine& engine);

}  // namespace desk
