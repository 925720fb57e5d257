// OrderDetail without widgets: the values and amounts it gives from the
// order, the receipt amount from the payment method, the change messages
// and what a change writes into the store.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "desk/core/gbk.h"
#include "desk/orderlist/order_list_model.h"
#include "desk/orders/batch_confirm.h"
#include "desk/orders/order_detail.h"
#include "desk/orders/sent_changes.h"
#include "protocol/messages.h"
#include "tests/support/detail_test_support.h"

namespace desk {
namespace {

using F = proto::OrderField;

proto::OrderSummary orderWith(std::initializer_list<std::pair<F, const char*>> changes) {
  proto::OrderSummary order = test::sampleOrder();
  for (const auto& [field, value] : changes) order[field] = toGbk(QString::fromUtf8(value));
  return order;
}

// The pieces of the last message sent, checked against its shape.
std::vector<std::string> lastRequest(test::RecordingChannel& channel, std::size_t pieces) {
  const auto request = proto::msg::checkRequest(channel.sent.back(), pieces);
  EXPECT_TRUE(request.has_value()) << channel.sent.back();
  return request.value_or(std::vector<std::string>{});
}

TEST(OrderDetail, ValuesComeFromTheOrder) {
  test::OrderStoreFixture fixture;
  test::RecordingChannel channel;
  const OrderDetail detail(fixture.store, fixture.key, channel);
  const struct {
    DetailValue value;
    const char* text;
  } cases[] = {
      {DetailValue::OrderId, "4711"},
      {DetailValue::Status, "未确认-未付款-未发货"},
      {DetailValue::Address, "上海市浦东新区世纪大道100号"},
      {DetailValue::GoodsAmount, "100.00"},
      {DetailValue::Total, "110.00"},  // 10 + 0 + 100
      {DetailValue::Received, "85.00"},  // 110 - 20 - 5
      {DetailValue::PaymentMethod, "货到付款"},
      {DetailValue::Postcode, "200120"},
  };
  for (const auto& c : cases) EXPECT_EQ(detail.value(c.value), QString::fromUtf8(c.text)) << c.text;
  EXPECT_EQ(detail.value(DetailValue::OrderTime), fixture.text(0));
  const WaybillOrder waybill = detail.waybillOrder();
  EXPECT_EQ(waybill.total, "110");
  EXPECT_EQ(waybill.address, QStringLiteral("上海市浦东新区世纪大道100号"));
  EXPECT_EQ(waybill.mobile, "13800138000");
  EXPECT_EQ(detail.deliveryNote().pointsAmount, "5");
  EXPECT_TRUE(channel.sent.empty());
}

TEST(OrderDetail, ReceiptAmountFollowsThePaymentMethodOfTheOrder) {
  const struct {
    const char* payment;
    const char* amount;
  } cases[] = {{"货到付款", "110"}, {"支付宝", "0"}, {"货到付款 ", "0"}, {"", "0"}};
  for (const auto& c : cases) {
    test::OrderStoreFixture fixture(orderWith({{F::PayName, c.payment}, {F::ShippingStatus, "1"}}));
    test::RecordingChannel channel;
    OrderDetail detail(fixture.store, fixture.key, channel);
    EXPECT_EQ(detail.receiptAmount(), QString::fromUtf8(c.amount)) << c.payment;
    ASSERT_TRUE(detail.confirmReceipt());
    const auto request = lastRequest(channel, proto::msg::kReceiptPieces);
    EXPECT_EQ(request[0] + "|" + request[1] + "|" + request[2], std::string("qsorder|4711|") + c.amount) << c.payment;
  }
}

TEST(OrderDetail, ChangesTheLinkTookWriteTheirRowInPlace) {
  test::OrderStoreFixture fixture(orderWith({{F::OrderSn, "first"}}));
  fixture.store.append(DeskOrder::fromSummary(orderWith({{F::OrderSn, "other"}})));
  OrderListModel model(fixture.store);
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  test::RecordingChannel channel;
  OrderDetail detail(fixture.store, fixture.key, channel);
  EXPECT_EQ(detail.buttons(), (DetailButtonStates{true, false, true, false}));

  ASSERT_TRUE(detail.confirm());
  EXPECT_EQ(lastRequest(channel, proto::msg::kConfirmPieces)[0], "qrorder");
  EXPECT_EQ(model.text(0, 11), "已分单");
  EXPECT_FALSE(detail.buttons().confirmShown);

  ASSERT_TRUE(detail.ship(QStringLiteral("申通快递"), QStringLiteral("ST|1\n2")));
  const auto ship = lastRequest(channel, proto::msg::kShipPieces);
  EXPECT_EQ(fromGbk(ship[3]), QStringLiteral("ST｜1 2"));
  EXPECT_EQ(model.text(0, 12), "已发货");
  EXPECT_EQ(model.text(0, 18), "申通快递");
  EXPECT_EQ(model.text(0, 19), QStringLiteral("ST｜1 2"));  // as recorded
  EXPECT_FALSE(detail.buttons().shipEnabled);

  ASSERT_TRUE(detail.confirmReceipt());
  EXPECT_EQ(model.text(0, 12), "已签收");
  EXPECT_EQ(changed.size(), 3);
  for (const QList<QVariant>& signal : changed) EXPECT_EQ(signal[0].value<QModelIndex>().row(), 0);
  EXPECT_EQ(model.text(1, 11), "未确认");  // the other order untouched
  EXPECT_EQ(model.text(1, 12), "未发货");
}

TEST(OrderDetail, AChangeFromTheHubTakesItsStateAndSaysWhoDidWhat) {
  const struct {
    const char* what;
    std::initializer_list<std::pair<F, const char*>> before, after;
    const char* line;
    DetailButtonStates buttons;  // confirm shown, receipt shown, ship enabled, "修改"
    const char* courier;
  } cases[] = {
      {"confirmed", {{F::InvoiceName, ""}, {F::InvoiceNo, ""}},
       {{F::OrderStatus, "5"}, {F::InvoiceName, "未发货"}, {F::InvoiceNo, "无"}}, "kefu2 已确认",
       {false, false, true, false}, ""},
      {"shipped", {{F::OrderStatus, "5"}}, {{F::OrderStatus, "5"}, {F::ShippingStatus, "1"}, {F::InvoiceName, "EMS快递"},
       {F::InvoiceNo, "EA1"}}, "kefu2 已发货 EMS快递 EA1", {false, true, true, true}, "EMS快递"},
      {"shipped again", {{F::OrderStatus, "5"}, {F::ShippingStatus, "1"}},
       {{F::OrderStatus, "5"}, {F::ShippingStatus, "1"}, {F::InvoiceNo, "SF2"}}, "kefu2 已发货 顺丰速运 SF2",
       {false, true, true, true}, "顺丰速运"},
      {"the same twice", {{F::OrderStatus, "5"}, {F::ShippingStatus, "1"}},
       {{F::OrderStatus, "5"}, {F::ShippingStatus, "1"}}, "kefu2 已发货 顺丰速运 SF1234567890",
       {false, true, true, true}, "顺丰速运"},
      {"confirmed once shipped", {{F::ShippingStatus, "1"}}, {{F::OrderStatus, "1"}, {F::ShippingStatus, "1"}},
       "kefu2 已确认", {false, true, true, true}, "顺丰速运"},
      {"signed for", {{F::OrderStatus, "5"}, {F::ShippingStatus, "1"}},
       {{F::OrderStatus, "5"}, {F::ShippingStatus, "2"}, {F::PayStatus, "2"}}, "kefu2 已签收",
       {false, false, false, false}, "顺丰速运"},
      // Changes the web shop or the back office made (the hub passes on their history rows).
      {"cancelled by the buyer", {{F::OrderStatus, "1"}}, {{F::OrderStatus, "2"}}, "kefu2 已取消",
       {false, false, false, false}, "顺丰速运"},
      {"set invalid", {{F::OrderStatus, "1"}}, {{F::OrderStatus, "3"}}, "kefu2 已设为无效",
       {false, false, false, false}, "顺丰速运"},
      {"paid online", {{F::OrderStatus, "1"}}, {{F::OrderStatus, "1"}, {F::PayStatus, "2"}}, "kefu2 已付款",
       {false, false, true, false}, "顺丰速运"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::OrderStoreFixture fixture(orderWith(c.before));
    test::RecordingChannel channel;
    OrderDetail detail(fixture.store, fixture.key, channel);
    const DeskOrder changed = DeskOrder::fromSummary(orderWith(c.after));
    EXPECT_EQ(detail.takeChange("kefu2", changed), QString::fromUtf8(c.line));
    EXPECT_EQ(detail.buttons(), c.buttons);
    EXPECT_EQ(detail.order().text(F::InvoiceName), QString::fromUtf8(c.courier));
    EXPECT_EQ(detail.value(DetailValue::Status).section(u'-', 0, 0),
              statusWord(StatusKind::Order, changed.code(StatusKind::Order)));
    EXPECT_TRUE(channel.sent.empty());
  }
}

TEST(OrderDetail, ARefusedChangeChangesNothing) {
  test::OrderStoreFixture fixture(orderWith({{F::ShippingStatus, "1"}}));
  test::RecordingChannel channel;
  channel.accept = false;
  OrderDetail detail(fixture.store, fixture.key, channel);
  const DetailButtonStates before = detail.buttons();
  EXPECT_FALSE(detail.requestGoods());
  EXPECT_FALSE(detail.awaitingGoods());
  EXPECT_FALSE(detail.confirm());
  EXPECT_FALSE(detail.ship("x", "y"));
  EXPECT_FALSE(detail.confirmReceipt());
  EXPECT_EQ(detail.buttons(), before);
  EXPECT_EQ(fixture.text(11), "未确认");
  EXPECT_EQ(fixture.text(12), "已发货");
  EXPECT_EQ(fixture.text(19), "SF1234567890");
}

TEST(OrderDetail, AfterARefillChangesStillSendTheOpenedOrderAndTouchNoNewRow) {
  test::OrderStoreFixture fixture;
  test::RecordingChannel channel;
  OrderDetail detail(fixture.store, fixture.key, channel);
  fixture.store.replaceAll(ordersOfListFile(orderWith({{F::OrderId, "9"}}).toRow() + "\r\n"));
  ASSERT_TRUE(detail.confirmReceipt());
  const auto receipt = lastRequest(channel, proto::msg::kReceiptPieces);
  EXPECT_EQ(receipt[1], "4711");
  EXPECT_EQ(receipt[2], "110");  // still cash on delivery
  EXPECT_EQ(orderColumnText(fixture.store.at(0), 12), "未发货");
  EXPECT_EQ(detail.order().code(StatusKind::Shipping), kSignedFor);
}

// 批量确认 over a store of one order of each kind: only the unconfirmed
// ones are sent, each row then reads as the hub writes it (5), the others
// say why they were left, a refused send says so, and every sent change
// waits for the hub's answer like the detail window's.
TEST(BatchConfirm, OnlyUnconfirmedOrdersAreSentAndEachSaysHowItWent) {
  std::string file;
  const struct {
    const char *sn, *id, *state;
  } rows[] = {{"SN-NEW", "11", "0"}, {"SN-DONE", "12", "1"}, {"SN-GONE", "13", "2"}, {"SN-NEW2", "14", "0"}};
  OrderStore store;
  for (const auto& r : rows) {
    proto::OrderSummary order = test::sampleOrder();
    order[proto::OrderField::OrderSn] = r.sn;
    order[proto::OrderField::OrderId] = r.id;
    order[proto::OrderField::OrderStatus] = r.state;
    store.append(DeskOrder::fromSummary(order));
  }
  std::vector<OrderKey> keys;
  for (int row = 0; row < 4; ++row) keys.push_back(store.keyAt(row));
  keys.push_back(9999);  // gone since: left out
  test::RecordingChannel channel;
  SentChanges sent;
  std::vector<BatchResult> results = confirmOrders(store, keys, channel, &sent);
  ASSERT_EQ(results.size(), 4u);
  EXPECT_EQ(results[0].orderNumber, "SN-NEW");
  EXPECT_EQ(results[0].outcome, "已确认");
  EXPECT_EQ(results[1].outcome, "未确认的订单才能确认（此单确认）");
  EXPECT_EQ(results[2].outcome, "未确认的订单才能确认（此单已取消）");
  EXPECT_EQ(results[3].outcome, "已确认");
  ASSERT_EQ(channel.sent.size(), 2u);
  EXPECT_TRUE(channel.sent[0].rfind("qrorder|11|", 0) == 0) << channel.sent[0];
  EXPECT_TRUE(channel.sent[1].rfind("qrorder|14|", 0) == 0) << channel.sent[1];
  EXPECT_EQ(store.at(0).code(StatusKind::Order), kOrderSplit);
  EXPECT_EQ(store.at(1).code(StatusKind::Order), kOrderConfirmed);
  EXPECT_EQ(store.at(3).code(StatusKind::Order), kOrderSplit);
  EXPECT_EQ(sent.size(), 2u);

  // The link refuses: nothing changes, each order says so.
  store.update(keys[0], [](DeskOrder& o) { o.setCode(StatusKind::Order, kOrderUnconfirmed); });
  channel.accept = false;
  results = confirmOrders(store, {keys[0]}, channel, &sent);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].outcome, "通讯失败");
  EXPECT_EQ(store.at(0).code(StatusKind::Order), kOrderUnconfirmed);
  EXPECT_EQ(sent.size(), 2u);
}

}  // namespace
}  // namespace desk
