#pragma once
// The query bar's find controls, in its free part between 查询 and 退出:
// the filter box (Ctrl+F; Esc clears) narrowing the loaded orders, "N / M"
// beside it, and "搜索全部" (or Enter in the box) asking the hub for the
// matching orders of the whole shop. The list request's notices are said
// in a box.
#include <QObject>
#include <QString>

#include "desk/core/desk_services.h"
#include "desk/orderlist/order_list_request.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace desk {

class MessageBoxes;
class OrderFilterModel;

class OrderFinder : public QObject {
  Q_OBJECT
 public:
  // The controls are made children of `bar` at the first size's places.
  OrderFinder(QWidget& bar, OrderFilterModel& filter, OrderListRequest& request, HubChannel& channel,
              MessageBoxes& boxes);

  QLineEdit* box() const { return box_; }
  // Sends "findorders|" with the box's text; nothing for an empty box.
  void searchShop();

 private:
  void showCount();

  QWidget& bar_;
  OrderFilterModel& filter_;
  OrderListRequest& request_;
  HubChannel& channel_;
  MessageBoxes& boxes_;
  QLineEdit* box_;
  QLabel* count_;
  QPushButton* searchAll_;
};

}  // namespace desk
