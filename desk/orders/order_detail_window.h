#pragma once
// OrderDetailWindow ("订单详情"): one order of the main list in full, its
// goods, and the order actions. Keeps no copy of the order: it shows the
// list row as it is at opening, its actions send what it shows, and they
// write their status texts back into that row.
#include <QDialog>
#include <QString>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "desk/core/desk_services.h"
#include "desk/core/message_boxes.h"
#include "desk/orders/delivery_note.h"
#include "desk/orders/goods_list_rows.h"
#include "desk/waybills/waybill_launcher.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace desk {

// The windows the detail window opens; tests put recorders in their place.
struct DetailActions {
  std::function<void(int courierPosition, const WaybillOrder&, QWidget*)> printWaybill;
  std::function<void(const DeliveryNote&, QWidget*)> exportNote;
  std::function<void(const QString& courier, const QString& trackingNumber, QWidget*)> track;

  // The real waybill forms, delivery note and tracking window, with the
  // settings of `configIni`.
  static DetailActions standard(const std::filesystem::path& configIni);
};

struct OrderDetailParts {
  OrderRowRef& row;
  HubChannel& channel;
  ExchangeFetcher& fetcher;
  MessageBoxes& boxes;
  QString courierListPath;  // "spling.xml", read at every opening
  DetailActions actions;
};

class OrderDetailWindow : public QDialog {
  Q_OBJECT
 public:
  explicit OrderDetailWindow(OrderDetailParts parts, QWidget* parent = nullptr);

  // The opening: courier list, order id, the goods request, buttons, courier
  // and tracking number, labels and the computed amounts.
  void start();

  // True from a goods request the link took until its reply has been taken.
  bool awaitingGoods() const { return awaitingGoods_; }
  // The connection that carried the goods request is gone: no reply comes.
  void forgetGoodsRequest() { awaitingGoods_ = false; }
  // An "orderinfo|" message: fetch the named file, fill the goods list, and
  // ask the hub to delete the file (also when the fetch failed).
  void takeGoodsReply(const std::string& gbkMessage);

  void confirmOrder();
  void ship();
  void confirmReceipt();
  void printWaybill();
  void exportDeliveryNote();
  void openTracking();

  // What the other windows read while this one is open.
  QString labelText(const char* objectName) const;
  QString selectedCourier() const;
  QString trackingNumber() const;
  std::vector<GoodsListRow> goodsRows() const;
  WaybillOrder waybillOrder() const;
  DeliveryNote deliveryNote() const;

 private:
  // Frames, captions, value labels and the two buttons of the header.
  void buildPanels();
  void buildGoodsList();
  void buildActions();
  void loadCouriers();
  void applyButtonStates();
  void selectRowCourier();
  void fillLabels();
  QString orderId() const;
  // Sends `text`; on refusal shows "通讯失败" and returns false.
  bool send(const std::string& text);

  OrderDetailParts parts_;
  bool awaitingGoods_ = false;
  QTreeWidget* goods_ = nullptr;
  QComboBox* courier_ = nullptr;
  QLineEdit* number_ = nullptr;
  QPushButton* confirm_ = nullptr;
  QPushButton* receipt_ = nullptr;
  QPushButton* ship_ = nullptr;
};

}  // namespace desk
