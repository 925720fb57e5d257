#include "desk/orders/list_table.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSaveFile>
#include <algorithm>

#include "desk/orderlist/order_list_columns.h"

namespace desk {

namespace {

QByteArray csvField(const QString& text) {
  QByteArray field = text.toUtf8();
  if (!field.contains(',') && !field.contains('"') && !field.contains('\r') && !field.contains('\n')) return field;
  field.replace("\"", "\"\"");
  return '"' + field + '"';
}

void appendRecord(QByteArray& out, const QStringList& fields) {
  for (qsizetype i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ',';
    out += csvField(fields[i]);
  }
  out += "\r\n";
}

// Rows per request to the spreadsheet helper: a long list neither makes one
// huge message nor thousands of small ones.
constexpr int kRowsPerStep = 1000;

}  // namespace

namespace {

// The view's rows that are selected, in view order.
QList<int> selectedRows(const QAbstractItemView& view) {
  QList<int> rows;
  if (!view.selectionModel()) return rows;
  for (const QModelIndex& index : view.selectionModel()->selectedIndexes()) rows << index.row();
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

}  // namespace

TableChoice orderExportColumns() {
  TableChoice choice;
  for (std::size_t c = 0; c < kOrderListColumns; ++c) {
    const OrderListColumn& column = kOrderListColumnTable[c];
    const int at = static_cast<int>(c);
    if (column.shows == ColumnShows::Amount || column.shows == ColumnShows::AmountDue) choice.numberColumns << at;
    if (column.shows == ColumnShows::FullAddress ||
        (column.shows == ColumnShows::Field &&
         (column.field == proto::OrderField::InvoiceName || column.field == proto::OrderField::InvoiceNo)))
      choice.alsoColumns << at;
  }
  return choice;
}

int selectedRowCount(const QAbstractItemView& view) { return static_cast<int>(selectedRows(view).size()); }

ListTable shownTable(const QAbstractItemView& view, const QHeaderView& header, const TableChoice& choice) {
  ListTable table;
  const QAbstractItemModel* model = view.model();
  if (!model) return table;
  QList<int> columns;
  for (int visual = 0; visual < header.count(); ++visual) {
    const int logical = header.logicalIndex(visual);
    if (header.isSectionHidden(logical) || header.sectionSize(logical) == 0) continue;
    columns << logical;
  }
  for (int logical : choice.alsoColumns)
    if (logical >= 0 && logical < model->columnCount() && !columns.contains(logical)) columns << logical;
  for (qsizetype i = 0; i < columns.size(); ++i) {
    table.titles << model->headerData(columns[i], Qt::Horizontal, Qt::DisplayRole).toString();
    if (choice.numberColumns.contains(columns[i])) table.numberColumns << static_cast<int>(i);
  }
  QList<int> rows;
  if (choice.selectedOnly) {
    rows = selectedRows(view);
  } else {
    for (int row = 0; row < model->rowCount(); ++row) rows << row;
  }
  table.rows.reserve(rows.size());
  for (int row : rows) {
    QStringList texts;
    texts.reserve(columns.size());
    for (int column : columns) texts << model->index(row, column).data(Qt::DisplayRole).toString();
    table.rows << texts;
  }
  return table;
}

QByteArray csvText(const ListTable& table) {
  QByteArray out("\xEF\xBB\xBF");
  appendRecord(out, table.titles);
  for (const QStringList& row : table.rows) appendRecord(out, row);
  return out;
}

bool writeCsv(const ListTable& table, const QString& path) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  const QByteArray text = csvText(table);
  if (file.write(text) != text.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

bool writeXls(const ListTable& table, const QString& path, SpreadsheetEngine& engine) {
  if (table.rows.size() + 1 > kXlsMaxRows) return false;
  bool written = engine.start() && engine.newWorkbook() && engine.nameSheet(QStringLiteral("订单")) &&
                 engine.setTexts(QStringLiteral("A1"), {table.titles}, {});
  for (qsizetype first = 0; written && first < table.rows.size(); first += kRowsPerStep)
    written = engine.setTexts(QStringLiteral("A%1").arg(first + 2), table.rows.mid(first, kRowsPerStep),
                              table.numberColumns);
  written = written && engine.saveAs(path);
  engine.quit();
  return written;
}

}  // namespace desk
