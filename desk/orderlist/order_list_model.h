#pragma once
// The main order list (超级列表框1) as a table model: a view of the desk's
// OrderStore, its 23 columns made from each order at display time. Hidden
// columns (width 0) hold text like the others.
#include <QAbstractTableModel>
#include <QString>

#include "desk/orderlist/order_list_columns.h"
#include "desk/orderlist/order_store.h"

namespace desk {

class OrderListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit OrderListModel(const OrderStore& store, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  QString text(int row, int column) const;

 private:
  const OrderStore& store_;
};

}  // namespace desk
