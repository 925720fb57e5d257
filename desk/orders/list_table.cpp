#include "desk/orders/list_table.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QSaveFile>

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

ListTable shownTable(const QAbstractItemView& view, const QHeaderView& header) {
  ListTable table;
  const QAbstractItemModel* model = view.model();
  if (!model) return table;
  QList<int> columns;
  for (int visual = 0; visual < header.count(); ++visual) {
    const int logical = header.logicalIndex(visual);
    if (header.isSectionHidden(logical) || header.sectionSize(logical) == 0) continue;
    columns << logical;
    table.titles << model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
  }
  const int rowCount = model->rowCount();
  table.rows.reserve(rowCount);
  for (int row = 0; row < rowCount; ++row) {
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
  bool written = engine.start() && engine.newWorkbook() && engine.setTexts(QStringLiteral("A1"), {table.titles});
  for (qsizetype first = 0; written && first < table.rows.size(); first += kRowsPerStep)
    written = engine.setTexts(QStringLiteral("A%1").arg(first + 2), table.rows.mid(first, kRowsPerStep));
  written = written && engine.saveAs(path);
  engine.quit();
  return written;
}

}  // namespace desk
