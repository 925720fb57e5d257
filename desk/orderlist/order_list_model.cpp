#include "desk/orderlist/order_list_model.h"

#include "desk/orderlist/order_filter_model.h"

namespace desk {

OrderListModel::OrderListModel(const OrderStore& store, QObject* parent)
    : QAbstractTableModel(parent), store_(store) {
  connect(&store_, &OrderStore::aboutToReplace, this, [this] { beginResetModel(); });
  connect(&store_, &OrderStore::replaced, this, [this] { endResetModel(); });
  connect(&store_, &OrderStore::aboutToAppend, this, [this](int row) { beginInsertRows({}, row, row); });
  connect(&store_, &OrderStore::appended, this, [this] { endInsertRows(); });
  connect(&store_, &OrderStore::orderChanged, this, [this](int row) {
    emit dataChanged(index(row, 0), index(row, kPrintedColumn), {Qt::DisplayRole});
  });
}

void OrderListModel::showPrinted(const PrintedMarks* marks) {
  if (printed_) disconnect(printed_, nullptr, this, nullptr);
  printed_ = marks;
  if (!marks) return;
  connect(marks, &PrintedMarks::marked, this, [this] {
    if (rowCount() > 0) emit dataChanged(index(0, kPrintedColumn), index(rowCount() - 1, kPrintedColumn), {Qt::DisplayRole});
  });
}

int OrderListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : store_.size(); }

int OrderListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kPrintedColumn + 1;
}

QVariant OrderListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (role == Qt::DisplayRole) return text(index.row(), index.column());
  if (role == kOrderSortRole) return orderSortValue(store_.at(index.row()), index.column());
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
  return {};
}

QVariant OrderListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section > kPrintedColumn) return {};
  if (role == Qt::DisplayRole)
    return section == kPrintedColumn ? QStringLiteral("打单")
                                     : QString::fromUtf16(kOrderListColumnTable[static_cast<std::size_t>(section)].title);
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
  return {};
}

QString OrderListModel::text(int row, int column) const {
  if (row < 0 || row >= rowCount()) return {};
  if (column == kPrintedColumn)
    return printed_ && printed_->isMarked(store_.at(row).text(proto::OrderField::OrderSn)) ? QStringLiteral("已打")
                                                                                        : QString();
  return orderColumnText(store_.at(row), column);
}

}  // namespace desk
