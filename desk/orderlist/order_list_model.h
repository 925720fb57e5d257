#pragma once
// The main order list (超级列表框1) as a table model: a view of the desk's
// OrderStore, its 23 columns made from each order at display time, then
// "打单", the waybill printed at this desk (PrintedMarks). Hidden columns
// (width 0) hold text like the others.
#include <QAbstractTableModel>
#include <QString>

#include "desk/orderlist/order_list_columns.h"
#include "desk/orderlist/order_store.h"
#include "desk/orderlist/printed_marks.h"

namespace desk {

class OrderListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // The column after the 23 of the table.
  static constexpr int kPrintedColumn = static_cast<int>(kOrderListColumns);

  explicit OrderListModel(const OrderStore& store, QObject* parent = nullptr);
  // The marks its "打单" column shows; none: the column stays empty.
  void showPrinted(const PrintedMarks* marks);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  QString text(int row, int column) const;
  const OrderStore& store() const { return store_; }

 private:
  const OrderStore& store_;
  const PrintedMarks* printed_ = nullptr;
};

}  // namespace desk
