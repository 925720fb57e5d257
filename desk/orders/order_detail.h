#pragma once
// The order behind OrderDetailWindow, without widgets: a snapshot of the
// store's order taken at opening, the amounts made from it, the goods lines
// of its goods reply, the three change messages, and what a change the link
// took writes back into the store (and the snapshot). The window shows it
// and forwards clicks.
#include <QString>
#include <functional>
#include <vector>

#include "desk/core/desk_services.h"
#include "desk/orderlist/desk_order.h"
#include "desk/orderlist/goods_list_rows.h"
#include "desk/orderlist/order_store.h"
#include "desk/orders/delivery_note.h"
#include "desk/orders/detail_button_states.h"
#include "desk/orders/sent_changes.h"
#include "desk/waybills/waybill_launcher.h"

namespace desk {

// What the window's value labels show.
enum class DetailValue {
  OrderNumber, OrderTime, Status, PaymentMethod, MemberName, Consignee, Telephone, Mobile, Province, Address,
  Postcode, OrderId, GoodsAmount, ShippingFee, PaymentFee, Total, Bonus, PointsAmount, Received,
};

class OrderDetail {
 public:
  // The order of `key` in `store` as it is now; an order the store no
  // longer holds reads empty. Changes that went out are noted in `sent`,
  // when given, until the hub answers them.
  OrderDetail(OrderStore& store, OrderKey key, HubChannel& channel, SentChanges* sent = nullptr);

  const DeskOrder& order() const { return order_; }
  QString value(DetailValue which) const;
  // What "确认收货" reports as received: the total for an order paid cash on
  // delivery, else "0".
  QString receiptAmount() const;
  // The buttons at opening, less the ones a change has used up.
  DetailButtonStates buttons() const { return buttons_; }

  // The tracking number the window starts with: the order's, but never the
  // stand-in "无" of an order without one.
  QString trackingNumber() const;
  // A shipment needs a courier and a number; without them nothing is sent.
  static bool shipmentComplete(const QString& courier, const QString& number);

  // Each sends its message and returns false when the link refused it;
  // nothing changes then. A change the link took shows at once what the
  // hub writes for it (a confirmed order reads 已分单, a receipt paid).
  bool requestGoods();
  bool confirm();
  // Courier and number as chosen; a "|" or line break in them is replaced
  // as in every row, so the hub cannot refuse a shipment the agent was told
  // succeeded.
  bool ship(const QString& courier, const QString& number);
  bool confirmReceipt();
  // The order's history and buyer's message ("orderhistory|"), and an
  // agent's note added to the history ("ordernote|"; an empty one is not sent).
  bool requestHistory();
  bool addNote(const QString& note);

  // True from a goods request the link took until its reply is taken.
  bool awaitingGoods() const { return awaitingGoods_; }
  void goodsReplyTaken() { awaitingGoods_ = false; }
  const std::vector<GoodsListRow>& goods() const { return goods_; }
  void setGoods(std::vector<GoodsListRow> rows) { goods_ = std::move(rows); }

  // Another desk's change (or this one's, as the hub wrote it) to this
  // order: the snapshot takes its state, the buttons follow the new codes.
  // Gives the line that says it ("kefu2 已发货 EMS快递 EA123456789CN").
  QString takeChange(const QString& user, const DeskOrder& changed);
  // A change the hub could not write: the snapshot is put back.
  void undo(const SentChanges::Change& change);

  WaybillOrder waybillOrder() const;
  DeliveryNote deliveryNote() const;

 private:
  QString text(proto::OrderField field) const { return order_.text(field); }
  bool send(const std::string& gbkText);
  void change(const std::function<void(DeskOrder&)>& edit);

  OrderStore& store_;
  OrderKey key_;
  HubChannel& channel_;
  SentChanges* sent_;
  DeskOrder order_;
  DetailButtonStates buttons_;
  std::vector<GoodsListRow> goods_;
  bool awaitingGoods_ = false;
};

}  // namespace desk
