#pragma once
// Keyboard and clipboard on the order list: Enter opens the selected order,
// Ctrl+C copies the selected rows as tab-separated text (the columns shown,
// in their order), the context menu's "复制收货信息" copies the consignee,
// phones and address of the order under the pointer as one line.
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "desk/core/desk_order.h"

class QTableView;

namespace desk {

inline const QString kCopyShippingText = QStringLiteral("复制收货信息");

// The selected rows' shown columns, tab between cells, a line per row.
QString rowsAsTabText(const QTableView& view);
// Consignee, telephone, mobile and address, blank-separated, empty parts left out.
QString shippingLine(const DeskOrder& order);

class OrderListClipboard : public QObject {
  Q_OBJECT
 public:
  // `orderAt` gives the order of a view row.
  OrderListClipboard(QTableView& view, std::function<std::optional<DeskOrder>(int viewRow)> orderAt);

 signals:
  void openWanted();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showMenu(const QPoint& at);

  QTableView& view_;
  std::function<std::optional<DeskOrder>(int)> orderAt_;
};

}  // namespace desk
