#include "desk/core/order_list_clipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QTableView>
#include <algorithm>

#include "desk/core/order_list_columns.h"

namespace desk {

QString rowsAsTabText(const QTableView& view) {
  const QHeaderView& header = *view.horizontalHeader();
  QList<int> columns;
  for (int visual = 0; visual < header.count(); ++visual) {
    const int logical = header.logicalIndex(visual);
    if (!header.isSectionHidden(logical) && header.sectionSize(logical) > 0) columns << logical;
  }
  QModelIndexList rows = view.selectionModel()->selectedRows();
  std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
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
    : QObject(&view), view_(view), orderAt_(std::move(orderAt)) {
  view_.installEventFilter(this);
  view_.setContextMenuPolicy(Qt::CustomContextMenu);
  connect(&view_, &QWidget::customContextMenuRequested, this, &OrderListClipboard::showMenu);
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

void OrderListClipboard::showMenu(const QPoint& at) {
  const QModelIndex index = view_.indexAt(at);
  if (!index.isValid()) return;
  const std::optional<DeskOrder> order = orderAt_(index.row());
  if (!order) return;
  QMenu menu(&view_);
  QAction* copy = menu.addAction(kCopyShippingText);
  connect(copy, &QAction::triggered, [line = shippingLine(*order)] { QApplication::clipboard()->setText(line); });
  menu.exec(view_.viewport()->mapToGlobal(at));
}

}  // namespace desk
