#pragma once
// The two notification pop-ups, bottom-right above the taskbar, not modal.
#include <QLabel>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <array>

#include "desk/orderlist/order_store.h"

class QTreeWidget;

namespace desk {

// Top-left corner for a window of `frame` size: flush with the right edge of
// the available area, its bottom above the taskbar and at least 30 pixels
// above the screen's bottom edge.
QPoint popupPosition(const QRect& screen, const QRect& available, const QSize& frame);
// Shows `popup` and moves it there on its screen.
void showAtBottomRight(QWidget* popup);

// 新订单通知: the orders announced since it opened, newest last, each with
// its key in the desk's order store. A left click
// into its list, or closing it, asks for the main window. Deletes itself
// when closed, so the next order opens a fresh, empty one.
class NewOrderPopup : public QWidget {
  Q_OBJECT
 public:
  explicit NewOrderPopup(QWidget* parent = nullptr);
  void addOrder(const std::array<QString, 4>& columns, OrderKey order = 0);
  int orderCount() const;
  QString cell(int row, int column) const;
  OrderKey orderKey(int row) const;

 signals:
  void mainWindowWanted();
  // A left click on an order's row, before the pop-up closes.
  void orderClicked(OrderKey order);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QTreeWidget* list_;
};

// 收到新消息: one chat line while the main window is hidden. Pressing its
// label asks for the main window and closes it; its close box only closes.
class MessagePopup : public QWidget {
  Q_OBJECT
 public:
  explicit MessagePopup(const QString& text, QWidget* parent = nullptr);
  QString text() const;

 signals:
  void mainWindowWanted();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLabel* label_;
};

}  // namespace desk
