#pragma once
// OrderDetailWindow ("订单详情"): one order of the desk's store in full, its
// goods, and the order actions. A shell over OrderDetail: it shows the
// order as it was at opening and forwards the clicks.
#include <QDialog>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "desk/core/desk_config.h"
#include "desk/core/desk_services.h"
#include "desk/core/message_boxes.h"
#include "desk/orders/delivery_note_export.h"
#include "desk/orders/electronic_waybill_launcher.h"
#include "desk/orders/order_detail.h"
#include "desk/orderlist/printed_marks.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace desk {

// The windows the detail window opens; tests put recorders in their place.
struct DetailActions {
  std::function<void(int courierPosition, const WaybillOrder&, QWidget*)> printWaybill;
  std::function<DeliveryNoteSaved(const DeliveryNote&, QWidget*)> exportNote;
  std::function<void(const QString& courier, const QString& trackingNumber, QWidget*)> track;
  std::function<void(const LabelOpening&)> electronicWaybill;

  // The real waybill forms, delivery note and tracking window, with the
  // settings of `config`.
  static DetailActions standard(const DeskConfig& config, PrintedMarks* marks = nullptr);
};

struct OrderDetailParts {
  OrderStore& store;
  OrderKey order;
  HubChannel& channel;
  MessageBoxes& boxes;
  QString courierListPath;  // "spling.xml", read at every opening
  DetailActions actions;
  // A change that went out is said in the window's line and here too.
  std::function<void(const QString&)> announce = {};
  SentChanges* sent = nullptr;  // the desk's changes waiting for the hub's answer
  QString agent;                // who is logged in: the delivery note's 发货人
};

class OrderDetailWindow : public QDialog {
  Q_OBJECT
 public:
  explicit OrderDetailWindow(OrderDetailParts parts, QWidget* parent = nullptr);

  // The opening: courier list, order id, the goods request, buttons, courier
  // and tracking number, labels and the computed amounts.
  void start();

  OrderDetail& detail() { return detail_; }
  const OrderDetail& detail() const { return detail_; }
  // The goods of the reply, fetched: they replace the list.
  void showGoods(std::vector<GoodsListRow> rows);
  // A change to this order from the hub: labels and buttons show it, and a
  // line says who did what; courier and number follow a new shipment.
  void showChange(const QString& user, const DeskOrder& changed);
  // A change of this order the hub could not write: put back.
  void showUndone(const SentChanges::Change& change);
  // The order's history and buyer's message, as the hub sent them.
  void showHistory(const proto::msg::OrderHistoryFile& history);
  // "备注": the note typed goes to the hub, which adds it to the history.
  void addNote();

  // How long a hub is given to answer the history request before the
  // window takes it for one without history and notes.
  static constexpr int kHistoryWaitMs = 5000;

  void confirmOrder();
  void ship();
  void confirmReceipt();
  // What went out, in the window's line and the main window's.
  void announce(const QString& what);
  // The paper form of the selected courier; for a courier without one,
  // the offer of an electronic waybill.
  void printWaybill();
  // "电子面单": the selected courier's number for this order, printed, shipped.
  void openElectronicWaybill();
  void exportDeliveryNote();
  void openTracking();

  // What tests and the tracking window read while this one is open.
  QString labelText(const char* objectName) const;
  QString selectedCourier() const;
  QString trackingNumber() const;

 private:
  // Frames, captions, value labels and the two buttons of the header.
  void buildPanels();
  void buildGoodsList();
  void buildActions();
  // The buyer's message, the history list and the note under the actions.
  void buildHistory();
  // No answer to the history request: a hub without history and notes.
  void historyUnanswered();
  void loadCouriers();
  void applyButtonStates();
  void selectOrderCourier();
  void fillLabels();
  // A change the link refused: "通讯失败". True when it went out.
  bool sent(bool wentOut);

  OrderDetailParts parts_;
  OrderDetail detail_;
  QTreeWidget* goods_ = nullptr;
  QComboBox* courier_ = nullptr;
  QLineEdit* number_ = nullptr;
  QPushButton* confirm_ = nullptr;
  QPushButton* receipt_ = nullptr;
  QPushButton* ship_ = nullptr;
  QTreeWidget* history_ = nullptr;
  QLineEdit* note_ = nullptr;
  QPushButton* addNote_ = nullptr;
  QTimer* historyWait_ = nullptr;
  bool historyKnown_ = false;  // the hub answered a history request once
};

}  // namespace desk
