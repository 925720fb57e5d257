// The desk's orders: the record, the list's columns made from it (status
// words, times, amounts, hidden columns), the store and its list model.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "desk/core/gbk.h"
#include "desk/orderlist/goods_list_rows.h"
#include "desk/orderlist/order_amounts.h"
#include "desk/orderlist/order_list_model.h"
#include "desk/orderlist/order_query.h"
#include "desk/orderlist/overdue_orders.h"
#include "protocol/gbk_text.h"
#include "protocol/messages.h"
#include "protocol/time_encoding.h"

namespace desk {
namespace {

// A 25-field OrderSummary row; overrides by field index.
std::string summaryRow(std::map<int, std::string> overrides = {}) {
  std::vector<std::string> f = {"1326590000", "2012011512345", toGbk("张三"), toGbk("李四"), "0571-1234",
                                "13800000000", "120",  "20",  toGbk("顺丰"), toGbk("货到付款"),
                                "1", "0", "0", toGbk("浙江"), toGbk("杭州"), toGbk("西湖区"), toGbk("文一路1号"),
                                "10", "0", "1024", toGbk("顺丰速运"), "SF123", "310000", "5", "2"};
  for (auto& [i, v] : overrides) f[static_cast<std::size_t>(i)] = v;
  return proto::joinPieces(f, 0, f.size());
}

// The list's 23 column texts of one order.
struct Columns {
  DeskOrder order;
  QString text(int column) const { return orderColumnText(order, column); }
};

Columns onlyRow(const std::string& text) {
  auto orders = ordersOfListFile(text);
  EXPECT_EQ(orders.size(), 1u);
  return {orders.empty() ? DeskOrder{} : orders.front()};
}

TEST(OrderListRows, ColumnsFromTheSummaryFields) {
  const Columns row = onlyRow(summaryRow() + "\r\n");
  // 1326590000 s after 1970-01-01 16:00:00, to the minute.
  const QStringList expected = {"2012-01-15 17:13", "2012011512345", "张三", "李四", "0571-1234", "13800000000",
                                "120.00", "100.00", "顺丰", "货到付款", "未付款", "确认", "未发货", "浙江",
                                "杭州西湖区文一路1号", "10.00", "0.00", "1024", "顺丰速运", "SF123", "310000", "5.00",
                                "2.00"};
  for (int c = 0; c < 23; ++c) EXPECT_EQ(row.text(c), expected[c]) << "column " << c;
}

struct StatusCase {
  int field;
  std::string code;
  int column;
  const char* word;
};

TEST(OrderListRows, StatusWordsComeFromEachRowsOwnCodes) {
  const StatusCase cases[] = {
      {10, "0", 11, "未确认"}, {10, "1", 11, "确认"},     {10, "2", 11, "已取消"}, {10, "3", 11, "无效"},
      {10, "4", 11, "退货"},   {10, "5", 11, "已分单"},   {10, "6", 11, "部分分单"}, {10, "7", 11, ""},
      {11, "0", 12, "未发货"}, {11, "1", 12, "已发货"},   {11, "2", 12, "已签收"}, {11, "3", 12, "配货中"},
      {11, "4", 12, "部分发货"}, {11, "5", 12, "发货中"}, {11, "6", 12, ""},
      {12, "0", 10, "未付款"}, {12, "1", 10, "付款中"},   {12, "2", 10, "已付款"}, {12, "3", 10, ""},
      // Only a plain decimal number is a code.
      {10, "00", 11, ""},      {10, " 1", 11, ""},     {11, "+1", 12, ""},     {12, "2x", 10, ""},
      {12, "", 10, ""},        {11, "99999999999", 12, ""},
  };
  for (const StatusCase& c : cases) {
    // The row before reads "确认"/"未发货"/"未付款": nothing carries over.
    const auto rows = ordersOfListFile(summaryRow() + "\r\n" + summaryRow({{c.field, c.code}}) + "\r\n");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(orderColumnText(rows[1], c.column), QString::fromUtf8(c.word)) << "field " << c.field << " code " << c.code;
  }
}

// 超时未发货 over a row with its codes, payment and age in hours; the
// edges: exactly the hours is not yet overdue, an unreadable time never is.
TEST(OverdueOrders, PaidOrCashOnDeliveryNotShippedPastTheHours) {
  const std::int64_t now = 1400000000;
  struct Case {
    const char *order, *shipping, *pay, *payment;
    std::int64_t ageSeconds;
    bool overdue;
  } cases[] = {
      {"1", "0", "2", "支付宝", 49 * 3600, true},    {"0", "0", "0", "货到付款", 49 * 3600, true},
      {"5", "5", "2", "支付宝", 49 * 3600, true},    {"6", "3", "2", "支付宝", 49 * 3600, true},
      {"1", "0", "2", "支付宝", 48 * 3600, false},   {"1", "0", "0", "支付宝", 72 * 3600, false},
      {"1", "0", "1", "支付宝", 72 * 3600, false},   {"1", "1", "2", "支付宝", 72 * 3600, false},
      {"1", "2", "2", "货到付款", 72 * 3600, false}, {"1", "4", "2", "支付宝", 72 * 3600, false},
      {"2", "0", "2", "支付宝", 72 * 3600, false},   {"3", "0", "2", "支付宝", 72 * 3600, false},
      {"4", "0", "2", "支付宝", 72 * 3600, false},
  };
  for (const Case& c : cases) {
    const DeskOrder order = onlyRow(summaryRow({{0, std::to_string(now - c.ageSeconds)}, {9, toGbk(c.payment)},
                                                {10, c.order}, {11, c.shipping}, {12, c.pay}}) + "\r\n").order;
    EXPECT_EQ(isOverdue(order, now, 48), c.overdue) << c.order << c.shipping << c.pay << " " << c.ageSeconds;
  }
  EXPECT_FALSE(isOverdue(onlyRow(summaryRow({{0, "x"}, {12, "2"}}) + "\r\n").order, now, 48));
  for (const auto& [text, hours] : {std::pair{"", 48}, {"24", 24}, {"0", 48}, {"721", 48}, {"12h", 48}, {"720", 720}})
    EXPECT_EQ(overdueHours(text), hours) << text;
}

TEST(OrderStatusLine, WordsJoinedWithoutADanglingDash) {
  EXPECT_EQ(statusLine(kOrderConfirmed, kPaid, kNotShipped), "确认-已付款-未发货");
  EXPECT_EQ(statusLine(kOrderCancelled, kUnpaid, kPreparing), "已取消-未付款-配货中");
  EXPECT_EQ(statusLine(kOrderConfirmed, kPaid, kUnknownStatus), "确认-已付款");
  EXPECT_EQ(statusLine(kUnknownStatus, kPaying, 9), "付款中");
  EXPECT_EQ(statusLine(kUnknownStatus, kUnknownStatus, kUnknownStatus), "");
}

TEST(OrderListRows, AmountDueAndTimes) {
  struct Case {
    std::string goods, paid, due;
  } cases[] = {{"100", "100", "0.00"}, {"99.9", "0", "99.90"}, {"35.5", "abc", "35.50"}, {"x", "1", "-1.00"},
               {"0.1", "0.3", "-0.20"}, {"0", "0", "0.00"}, {"9030", "0", "9030.00"}};
  for (const Case& c : cases)
    EXPECT_EQ(onlyRow(summaryRow({{6, c.goods}, {7, c.paid}})).text(7).toStdString(), c.due);
  EXPECT_EQ(onlyRow(summaryRow({{0, "0"}})).text(0), "1970-01-01 16:00");
  EXPECT_EQ(onlyRow(summaryRow({{0, "junk"}})).text(0), "1970-01-01 16:00");
}

TEST(OrderListRows, LinesOfOtherFieldCountsAreSkipped) {
  const std::string text = summaryRow() + "\r\n" + "a|b|c\r\n" + summaryRow() + "|extra\r\n\r\n" +
                           summaryRow({{1, "second"}}) + "\r\n";
  const auto rows = ordersOfListFile(text);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].text(proto::OrderField::OrderSn), "second");
  EXPECT_TRUE(ordersOfListFile("").empty());
}

TEST(OrderListRows, ALargeListBuiltOnSeveralCoresKeepsEveryOrderInFileOrder) {
  // Megabytes of lines, so the list is cut into runs for several cores; the
  // lines that are no orders, the bar-like trail bytes and the lone "\r"
  // and "\n" fall on both sides of the cuts. Each line is checked against
  // the plain path: whole lines, whole fields, one order at a time.
  std::string text;
  for (int i = 0; i < 40000; ++i) {
    const std::string n = std::to_string(i);
    switch (i % 7) {
      case 3: text += "a|b|" + n + "\r\n"; break;
      case 5: text += summaryRow({{1, n}}) + "|extra\r\n"; break;
      default:
        text += summaryRow({{1, n}, {2, toGbk("億") + n}, {16, "r\rn\n" + n}, {11, std::to_string(i % 6)}});
        text += "\r\n";
    }
  }
  std::vector<DeskOrder> expected;
  for (const std::string& line : proto::splitRows(text)) {
    const auto fields = proto::splitText(line);
    if (fields.size() == proto::OrderSummary::kFieldCount)
      expected.push_back(DeskOrder::fromFields(fields, 0));
  }
  ASSERT_GT(text.size(), 4u << 20);
  const auto rows = ordersOfListFile(text);
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t f = 0; f < proto::OrderSummary::kFieldCount; ++f)
      ASSERT_EQ(rows[r].text(static_cast<proto::OrderField>(f)), expected[r].text(static_cast<proto::OrderField>(f)))
          << "order " << r << " field " << f;
    ASSERT_EQ(rows[r].code(StatusKind::Shipping), expected[r].code(StatusKind::Shipping)) << "order " << r;
  }
}

TEST(OrderListRows, GbkTrailByteEqualToTheBarStaysInItsField) {
  // "億" is 83 7c in GBK: its second byte is "|".
  const Columns row = onlyRow(summaryRow({{3, toGbk("億")}, {16, toGbk("億路")}}));
  EXPECT_EQ(row.text(3), "億");
  EXPECT_EQ(row.text(14), "杭州西湖区億路");
  EXPECT_EQ(row.text(22), "2.00");
}

TEST(DeskOrder, EveryRowShowsItsTimeAndTheSameWords) {
  const auto fields = proto::splitText("neworder|" + summaryRow({{0, "0"}, {11, "5"}}));
  const DeskOrder live = DeskOrder::fromFields(fields, 1);
  const DeskOrder backlog = DeskOrder::fromFields(fields, 1);
  EXPECT_EQ(orderColumnText(live, 0), "1970-01-01 16:00");  // list, pop-up, 下单时间 and exports alike
  EXPECT_EQ(orderColumnText(live, 12), "发货中");
  EXPECT_EQ(orderColumnText(backlog, 0), "1970-01-01 16:00");
  EXPECT_EQ(orderColumnText(backlog, 12), "发货中");
  EXPECT_EQ(popupColumns(live), (std::array<QString, 4>{"1970-01-01 16:00", "2012011512345", "货到付款", "未付款"}));
}

TEST(DeskOrder, ChangesKeepTheOtherFields) {
  DeskOrder order = onlyRow(summaryRow()).order;
  order.setCode(StatusKind::Shipping, kShipped);
  order.setText(proto::OrderField::InvoiceNo, "SF999");
  order.setText(proto::OrderField::InvoiceName, "\xd4\xb2\xcd\xa8\x83");  // 圆通 and a lone lead byte (GBK)
  order.setText(proto::OrderField::OrderStatus, "ignored");  // codes change only as codes
  EXPECT_EQ(order.code(StatusKind::Shipping), kShipped);
  EXPECT_EQ(order.code(StatusKind::Order), kOrderConfirmed);
  EXPECT_EQ(order.text(proto::OrderField::InvoiceNo), "SF999");
  EXPECT_EQ(order.text(proto::OrderField::InvoiceName), QStringLiteral("圆通\ufffd"));
  EXPECT_EQ(order.text(proto::OrderField::PayName), "货到付款");  // neighbours untouched
  EXPECT_EQ(order.text(proto::OrderField::Zipcode), "310000");
  EXPECT_EQ(order.text(proto::OrderField::OrderStatus), "");
}

// Texts beyond 64 KiB in one order (no shop writes such an address, a
// damaged row might) stay whole, also when a change makes a row cross it.
TEST(DeskOrder, TextsOfOver64KiBStayWhole) {
  const std::string longAddress(70000, 'x');
  DeskOrder order = onlyRow(summaryRow({{16, longAddress}})).order;
  EXPECT_EQ(order.gbk(proto::OrderField::Address), longAddress);
  EXPECT_EQ(order.text(proto::OrderField::Zipcode), "310000");  // after it
  EXPECT_EQ(order.text(proto::OrderField::PayName), "货到付款");  // before it
  const DeskOrder copy = order;
  order.setText(proto::OrderField::Address, "short");
  EXPECT_EQ(order.gbk(proto::OrderField::Address), "short");
  EXPECT_EQ(order.text(proto::OrderField::Zipcode), "310000");
  EXPECT_EQ(copy.gbk(proto::OrderField::Address), longAddress);  // a copy of its own
  order.setText(proto::OrderField::InvoiceNo, std::string(65600, '7'));
  EXPECT_EQ(order.gbk(proto::OrderField::InvoiceNo).size(), 65600u);
  EXPECT_EQ(order.text(proto::OrderField::Zipcode), "310000");
  EXPECT_EQ(order.gbk(proto::OrderField::Address), "short");
}

// The store with its list model over it, as the main window has them.
struct StoreAndModel {
  OrderStore store;
  OrderListModel model{store};
  QSignalSpy changed{&model, &QAbstractItemModel::dataChanged};
  QSignalSpy reset{&model, &QAbstractItemModel::modelReset};
  QSignalSpy inserted{&model, &QAbstractItemModel::rowsInserted};
};

TEST(OrderStore, AnUpdateChangesOneRowInPlaceAndTheModelSaysWhich) {
  StoreAndModel s;
  s.store.replaceAll(ordersOfListFile(summaryRow({{1, "A"}}) + "\r\n" + summaryRow({{1, "B"}}) + "\r\n" +
                                      summaryRow({{1, "C"}}) + "\r\n"));
  EXPECT_EQ(s.reset.size(), 1);
  EXPECT_EQ(s.model.columnCount(), 24);  // the 23, then "打单"
  EXPECT_EQ(kOrderListColumnTable[17].width, 0);
  EXPECT_EQ(s.model.data(s.model.index(0, 17)).toString(), "1024");  // hidden, still text
  EXPECT_EQ(s.model.headerData(14, Qt::Horizontal).toString(), "地址");

  const OrderKey b = s.store.keyAt(1);
  EXPECT_TRUE(s.store.update(b, [](DeskOrder& o) { o.setCode(StatusKind::Shipping, kShipped); }));
  ASSERT_EQ(s.changed.size(), 1);
  const auto from = s.changed[0][0].value<QModelIndex>(), to = s.changed[0][1].value<QModelIndex>();
  EXPECT_EQ(from.row(), 1);
  EXPECT_EQ(to.row(), 1);
  EXPECT_EQ(from.column(), 0);
  EXPECT_EQ(to.column(), OrderListModel::kPrintedColumn);
  EXPECT_EQ(s.model.text(1, 12), "已发货");
  EXPECT_EQ(s.model.text(0, 12), "未发货");
  EXPECT_EQ(s.model.text(2, 12), "未发货");
  EXPECT_EQ(s.model.rowCount(), 3);
  EXPECT_EQ(s.reset.size(), 1);  // no reset for a change
}

TEST(OrderStore, KeysFollowAnOrderThroughAppendsAndFindNothingAfterARefill) {
  StoreAndModel s;
  s.store.replaceAll(ordersOfListFile(summaryRow({{1, "A"}}) + "\r\n"));
  const OrderKey a = s.store.keyAt(0);
  const OrderKey added = s.store.append(onlyRow(summaryRow({{1, "N"}})).order);
  EXPECT_EQ(s.inserted.size(), 1);
  EXPECT_EQ(s.model.text(1, 1), "N");
  EXPECT_EQ(s.store.rowOf(a), 0);
  EXPECT_EQ(s.store.rowOf(added), 1);
  EXPECT_EQ(s.store.find(added)->text(proto::OrderField::OrderSn), "N");

  s.store.replaceAll(ordersOfListFile(summaryRow({{1, "X"}}) + "\r\n" + summaryRow({{1, "Y"}}) + "\r\n"));
  // The old orders are gone: their keys find nothing, not the new rows.
  EXPECT_FALSE(s.store.rowOf(a));
  EXPECT_FALSE(s.store.find(added));
  EXPECT_FALSE(s.store.update(added, [](DeskOrder& o) { o.setText(proto::OrderField::OrderSn, "Z"); }));
  EXPECT_EQ(s.changed.size(), 0);
  EXPECT_EQ(s.model.text(0, 1), "X");
  EXPECT_EQ(s.model.text(1, 1), "Y");
  EXPECT_NE(s.store.keyAt(0), a);
  EXPECT_NE(s.store.keyAt(1), added);
  s.store.replaceAll({});
  EXPECT_EQ(s.model.rowCount(), 0);
  EXPECT_EQ(s.model.text(0, 1), "");
}

// What DeskWindowActions does with an "orderchanged|" order: every row of
// that order id takes its state.
TEST(OrderStore, AnotherDesksChangeReachesEveryRowOfThatOrderAndNoOther) {
  StoreAndModel s;
  // Order 1024 listed unshipped, without courier; order 7 beside it; 1024
  // again as a new order since.
  s.store.replaceAll(ordersOfListFile(summaryRow({{1, "A"}, {20, ""}, {21, ""}}) + "\r\n" +
                                      summaryRow({{1, "B"}, {19, "7"}}) + "\r\n"));
  s.store.append(onlyRow(summaryRow({{1, "A"}, {20, toGbk("未发货")}, {21, toGbk("无")}})).order);
  const auto apply = [&s](const std::string& row) {
    const DeskOrder changed = onlyRow(row).order;
    const auto keys = s.store.keysOf(changed.gbk(proto::OrderField::OrderId));
    for (const OrderKey key : keys) s.store.update(key, [&](DeskOrder& held) { takeStateOf(changed, held); });
    return keys.size();
  };
  EXPECT_EQ(s.store.keysOf("10"), std::vector<OrderKey>{});  // no prefix match
  // Confirmed and paid elsewhere: the words follow, no stand-in replaces the empty courier.
  EXPECT_EQ(apply(summaryRow({{10, "5"}, {12, "2"}, {20, toGbk("未发货")}, {21, toGbk("无")}})), 2u);
  for (int row : {0, 2}) {
    EXPECT_EQ(s.model.text(row, 11), "已分单") << row;
    EXPECT_EQ(s.model.text(row, 10), "已付款") << row;
  }
  EXPECT_EQ(s.model.text(0, 18), "");
  EXPECT_EQ(s.model.text(0, 19), "");
  EXPECT_EQ(s.model.text(2, 19), "无");
  // Shipped elsewhere: courier and number too.
  EXPECT_EQ(apply(summaryRow({{10, "5"}, {11, "1"}, {12, "2"}, {20, toGbk("EMS快递")}, {21, "EA1"}})), 2u);
  for (int row : {0, 2}) {
    EXPECT_EQ(s.model.text(row, 12), "已发货") << row;
    EXPECT_EQ(s.model.text(row, 18), "EMS快递") << row;
    EXPECT_EQ(s.model.text(row, 19), "EA1") << row;
    EXPECT_EQ(s.model.text(row, 3), "李四") << row;
  }
  EXPECT_EQ(s.model.text(1, 11), "确认");  // order 7 untouched
  EXPECT_EQ(s.model.text(1, 19), "SF123");
  EXPECT_EQ(apply(summaryRow({{19, "99"}})), 0u);
}

TEST(OrderAmounts, ComputedTextsUseLeadingNumbersAndShortestForm) {
  EXPECT_EQ(orderTotalText("10", "0", "100"), "110");
  EXPECT_EQ(orderTotalText("10.00", "", "abc"), "10");
  EXPECT_EQ(orderTotalText("0.1", "0.2", "0"), "0.3");
  EXPECT_EQ(orderTotalText("12元", "-2", "1e2"), "110");
  // Received: bonus and points both come off what the buyer pays.
  EXPECT_EQ(amountReceivedText("110", "20", "5"), "85");
  EXPECT_EQ(amountReceivedText("110", "", ""), "110");
  EXPECT_EQ(subtotalText("12.5", "3"), "37.5");
  EXPECT_EQ(subtotalText("19.9", "0"), "0");
  EXPECT_EQ(amountText(1234567.891), "1234567.891");
}

TEST(GoodsListRows, TakesFiveFieldLinesInFileOrder) {
  const std::string file = toGbk(QStringLiteral("A01|真丝围巾|99|88.5|2\r\n"
                                                "A02|短|1|2\r\n"
                                                "A03|长|1|2|3|4\r\n"
                                                "B07|茶杯|15|12.5|3\r\n"));
  const std::vector<GoodsListRow> rows = goodsListRows(file);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (GoodsListRow{"A01", QStringLiteral("真丝围巾"), "2", "99.00", "88.50", "177.00"}));
  EXPECT_EQ(rows[1], (GoodsListRow{"B07", QStringLiteral("茶杯"), "3", "15.00", "12.50", "37.50"}));
  EXPECT_TRUE(goodsListRows(toGbk(QStringLiteral("A|b|1|2\r\nA|b|1|2|3|4\r\n"))).empty());
  EXPECT_TRUE(goodsListRows("").empty());
}

TEST(OrderQuery, WholeDaysAndTheStateNumber) {
  const QDate day(2012, 1, 15);
  const std::string query = buildOrderQuery(day, day, -1);
  const auto pieces = proto::msg::checkRequest(query, proto::msg::kCheckOrdersPieces);
  ASSERT_TRUE(pieces.has_value()) << query;
  const auto start = proto::countFromTime({2012, 1, 15, 0, 0, 0});
  EXPECT_EQ((*pieces)[1], std::to_string(start));
  EXPECT_EQ((*pieces)[2], std::to_string(start + 86399));
  EXPECT_EQ((*pieces)[3], "-1");
  EXPECT_EQ(kOrderStateItems[0].number, -1);
  // A range given backwards is sent as it stands.
  const auto backwards = proto::msg::checkRequest(buildOrderQuery(day, day.addDays(-1), 101), 5);
  ASSERT_TRUE(backwards.has_value());
  EXPECT_GT(std::stoll((*backwards)[1]), std::stoll((*backwards)[2]));
  EXPECT_EQ((*backwards)[3], "101");
}

}  // namespace
}  // namespace desk
