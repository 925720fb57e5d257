#pragma once
// Keyboard and clipboard on the order list: Enter opens the selected order,
// Ctrl+C copies the selected rows as tab-separated text (the columns shown,
// in their order), the context menu's "复制收货信息" copies the consignee,
// phones and address of each selected order (a right click selects the row
// under the pointer) as one line.
#include <QModelIndexList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "desk/orderlist/desk_order.h"

class QAction;
class QTableView;

namespace desk {

inline const QString kCopyShippingText = QStringLiteral("复制收货信息");

// The selected rows (column 0), top to bottom as shown.
QModelIndexList selectedRowsInOrder(const QTableView& view);
// The selected rows' shown columns, tab between cells, a line per row.
QString rowsAsTabText(const QTableView& view);
// Consignee, telephone, mobile and address, blank-separated, empty parts left out.
QString shippingLine(const DeskOrder& order);

class OrderListClipboard : public QObject {
  Q_OBJECT
 public:
  // `orderAt` gives the order of a view row. The list's context menu is
  // its actions (other actions may join it).
  OrderListClipboard(QTableView& view, std::function<std::optional<DeskOrder>(int viewRow)> orderAt);
  QAction* copyShipping() const { return copyShipping_; }

 signals:
  void openWanted();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void copyShippingLines();

  QTableView& view_;
  QAction* copyShipping_;
  std::function<std::optional<DeskOrder>(int)> orderAt_;
};

}  // namespace desk
