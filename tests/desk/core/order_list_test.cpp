// Rows of the order list: status words, times, amounts, hidden columns.
#include <gtest/gtest.h>

#include "desk/core/gbk.h"
#include "desk/core/order_list_model.h"
#include "desk/core/order_query.h"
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

OrderListRow onlyRow(const std::string& text) {
  auto rows = orderListRows(text);
  EXPECT_EQ(rows.size(), 1u);
  return rows.empty() ? OrderListRow{} : rows.front();
}

TEST(OrderListRows, ColumnsFromTheSummaryFields) {
  const OrderListRow row = onlyRow(summaryRow() + "\r\n");
  const QStringList expected = {proto::formatStamp(proto::timeFromCount(1326590000)).substr(0, 16).c_str(),
                                "2012011512345", "张三", "李四", "0571-1234", "13800000000", "120", "100",
                                "顺丰", "货到付款", "未付款", "确认", "未发货", "浙江",
                                "杭州西湖区文一路1号", "10", "0", "1024", "顺丰速运", "SF123", "310000", "5", "2"};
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
      {10, "0", 11, "未确认"}, {10, "1", 11, "确认"},   {10, "5", 11, "已分单"}, {10, "2", 11, ""},
      {11, "0", 12, "未发货"}, {11, "1", 12, "已发货"}, {11, "2", 12, "已签收"}, {11, "5", 12, "发货中"},
      {11, "3", 12, ""},       {12, "0", 10, "未付款"}, {12, "2", 10, "已付款"}, {12, "1", 10, ""},
  };
  for (const StatusCase& c : cases) {
    // The row before reads "确认"/"未发货"/"未付款": nothing carries over.
    const auto rows = orderListRows(summaryRow() + "\r\n" + summaryRow({{c.field, c.code}}) + "\r\n");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].text(c.column), QString::fromUtf8(c.word)) << "field " << c.field << " code " << c.code;
  }
}

TEST(OrderListRows, AmountDueAndTimes) {
  struct Case {
    std::string goods, paid, due;
  } cases[] = {{"100", "100", "0"}, {"99.9", "0", "99.9"}, {"35.5", "abc", "35.5"}, {"x", "1", "-1"}};
  for (const Case& c : cases)
    EXPECT_EQ(onlyRow(summaryRow({{6, c.goods}, {7, c.paid}})).text(7).toStdString(), c.due);
  EXPECT_EQ(onlyRow(summaryRow({{0, "0"}})).text(0), "1970-01-01 16:00");
  EXPECT_EQ(onlyRow(summaryRow({{0, "junk"}})).text(0), "1970-01-01 16:00");
}

TEST(OrderListRows, LinesOfOtherFieldCountsAreSkipped) {
  const std::string text = summaryRow() + "\r\n" + "a|b|c\r\n" + summaryRow() + "|extra\r\n\r\n" +
                           summaryRow({{1, "second"}}) + "\r\n";
  const auto rows = orderListRows(text);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].text(1), "second");
  EXPECT_TRUE(orderListRows("").empty());
}

TEST(OrderListRows, GbkTrailByteEqualToTheBarStaysInItsField) {
  // "億" is 83 7c in GBK: its second byte is "|".
  const OrderListRow row = onlyRow(summaryRow({{3, toGbk("億")}, {16, toGbk("億路")}}));
  EXPECT_EQ(row.text(3), "億");
  EXPECT_EQ(row.text(14), "杭州西湖区億路");
  EXPECT_EQ(row.text(22), "2");
}

TEST(OrderListModel, HiddenColumnsHoldTextAndRowsCanBeRewritten) {
  OrderListModel model;
  model.replaceRows(orderListRows(summaryRow() + "\r\n"));
  EXPECT_EQ(model.columnCount(), 23);
  EXPECT_EQ(kOrderListColumnTable[17].width, 0);
  EXPECT_EQ(model.data(model.index(0, 17)).toString(), "1024");
  EXPECT_EQ(model.headerData(14, Qt::Horizontal).toString(), "地址");

  ModelRowRef ref(model, 0);
  ref.setText(12, QStringLiteral("已发货"));
  ref.setText(19, QStringLiteral("SF999"));
  EXPECT_EQ(model.text(0, 12), "已发货");
  EXPECT_EQ(model.text(0, 19), "SF999");
  EXPECT_EQ(model.text(0, 11), "确认");  // neighbours untouched
  EXPECT_EQ(model.text(0, 20), "310000");

  model.appendRow(OrderListRow{});
  EXPECT_EQ(ref.text(1), "2012011512345");  // still the same row after an append
  model.replaceRows({});
  EXPECT_EQ(ref.text(1), "");  // after a refill the old row is gone
  ref.setText(1, "x");         // and writes go nowhere
  EXPECT_EQ(model.rowCount(), 0);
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
