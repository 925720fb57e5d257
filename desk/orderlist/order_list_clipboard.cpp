#include "desk/orderlist/order_list_clipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QAction>
#include <QTableView>
#include <algorithm>

#include "desk/orderlist/order_list_columns.h"

namespace desk {

QModelIndexList selectedRowsInOrder(const QTableView& view) {
  QModelIndexList rows = view.selectionModel()->selectedRows();
  std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  return rows;
}

QString rowsAsTabText(const QTableView& view) {
  const QHeaderView& header = *view.horizontalHeader();
  QList<int> columns;
  for (int visual = 0; visual < header.count(); ++visual) {
    const int logical = header.logicalIndex(visual);
    if (!header.isSectionHidden(logical) && header.sectionSize(logical) > 0) columns << logical;
  }
  const QModelIndexList rows = selectedRowsInOrder(view);
  QStringList lines;
  for (const QModelIndex& row : rows) {
    QStringList cells;
    for (int column : columns) cells << row.siblingAtColumn(column).data().toString();
    lines << cells.join(u'\t');
  }
  return lines.join(u'\n');
}

QString shippingLine(const DeskOrder& order) {
  using F = proto::OrderField;
  QStringList parts{order.text(F::Consignee), order.text(F::Tel), order.text(F::Mobile),
                    order.text(F::Provinces) + fullAddress(order)};
  parts.removeIf([](const QString& p) { return p.trimmed().isEmpty(); });
  return parts.join(u' ');
}

OrderListClipboard::OrderListClipboard(QTableView& view, std::function<std::optional<DeskOrder>(int)> orderAt)
    : QObject(&view), view_(view), orderAt_(std::move(orderAt)), copyShipping_(new QAction(kCopyShippingText, &view)) {
  view_.installEventFilter(this);
  view_.setContextMenuPolicy(Qt::ActionsContextMenu);
  view_.addAction(copyShipping_);
  connect(copyShipping_, &QAction::triggered, this, &OrderListClipboard::copyShippingLines);
}

bool OrderListClipboard::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &view_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::Copy)) {
      QApplication::clipboard()->setText(rowsAsTabText(view_));
      return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      emit openWanted();
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

void OrderListClipboard::copyShippingLines() {
  const QModelIndexList rows = selectedRowsInOrder(view_);
  QStringList lines;
  for (const QModelIndex& row : rows)
    if (const std::optional<DeskOrder> order = orderAt_(row.row())) lines << shippingLine(*order);
  if (!lines.isEmpty()) QApplication::clipboard()->setText(lines.join(u'\n'));
}

}  // namespace desk
